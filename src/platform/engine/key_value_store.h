#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace engine {

class Log;

// The device's store of integers under text keys. Changes stay in memory until Save(),
// which replaces the file atomically. A damaged file is moved aside, never overwritten,
// and the store starts empty with a warning.
class KeyValueStore {
public:
    KeyValueStore(std::filesystem::path file, Log& log);

    std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0) const;
    void SetInt(const std::string& key, std::int32_t value);
    bool HasKey(const std::string& key) const { return values_.contains(key); }
    void DeleteKey(const std::string& key) { values_.erase(key); }
    void DeleteAll();
    // Flushes to disk; false (with an error in the log) when the file could not be written.
    bool Save();

    const std::map<std::string, std::int32_t>& values() const { return values_; }
    const std::filesystem::path& file() const { return file_; }

private:
    void Load();

    std::filesystem::path file_;
    Log* log_;
    std::map<std::string, std::int32_t> values_;
};

}  // namespace engine
