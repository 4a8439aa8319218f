/*
 * Loads a JSON object of integers into a map when constructed, serves reads and changes from that
 * map, and writes all of it back on a save. Loading is all or nothing: one unfit entry has the
 * file moved aside and none of its values used.
 */
#include "key_value_store.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/files/atomic_file.h"
#include "log.h"

namespace engine {

KeyValueStore::KeyValueStore(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(&log) {
    Load();
}

void KeyValueStore::Load() {
    std::error_code ec;
    // A store not saved yet has no file, which is no damage: it starts empty without a warning.
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string problem;
    // Filled apart from values_, so a bad entry after good ones leaves nothing half loaded.
    std::map<std::string, std::int32_t> loaded;
    try {
        const auto doc = nlohmann::json::parse(buffer.str());
        if (!doc.is_object()) throw std::runtime_error("not an object");
        for (const auto& [key, value] : doc.items()) {
            if (!value.is_number_integer()) throw std::runtime_error("\"" + key + "\" is not an integer");
            // Read wide so the range check sees the real number: 2147483648 is refused, not
            // wrapped to a negative one.
            const auto wide = value.get<std::int64_t>();
            if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
                throw std::runtime_error("\"" + key + "\" is out of range");
            loaded[key] = static_cast<std::int32_t>(wide);
        }
        values_ = std::move(loaded);
        return;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    const auto aside = files::MoveAside(file_, ec);
    log_->Warning("The stored preferences in " + file_.string() + " are damaged (" + problem +
                  "); moved aside to " + aside.string() + (ec ? " failed: " + ec.message() : "") +
                  ", starting empty");
}

std::int32_t KeyValueStore::GetInt(const std::string& key, std::int32_t fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::SetInt(const std::string& key, std::int32_t value) { values_[key] = value; }

void KeyValueStore::DeleteAll() { values_.clear(); }

bool KeyValueStore::Save() {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) doc[key] = value;
    std::string error;
    if (!files::WriteFileAtomically(file_, doc.dump(2) + "\n", error, 0600)) {
        log_->Error("Could not save the preferences: " + error);
        // The values stay in memory, so a later Save can still write them.
        return false;
    }
    return true;
}

}  // namespace engine
