/*
 * Loads the player's preferences from a JSON file, saves them back and cleans the names in them.
 * Load gives the file's text to Parse, which throws on damage; Load then moves the file aside and
 * returns the defaults. A bad language or digits code is milder: it is gathered in a string for
 * the log, and the rest of the file still counts. Save writes the same keys that Parse looks for.
 */
#include "player_preferences.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/core/display_name.h"
#include "utf8/utf8.h"
#include "platform/files/atomic_file.h"
#include "platform/engine/engine.h"

namespace scenes {

namespace {
// The length of the valid UTF-8 sequence at the start of `rest`, or 0 when there is none.
std::size_t SequenceLength(std::string_view rest) {
    // `rest` must hold at least one byte; CleanName's loop condition sees to that.
    const auto lead = static_cast<unsigned char>(rest[0]);
    std::size_t length = 0;
    // Lead bytes 0x80 to 0xC1 and 0xF5 upwards fit no case and leave the length at 0: they
    // continue a character, could only start an overlong one, or lie past U+10FFFF.
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || length > rest.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 0;
    // Some sequences are ruled out only by their second byte: ED A0 80 has the right shape but
    // would be the surrogate U+D800.
    const auto second = static_cast<unsigned char>(length > 1 ? rest[1] : 0);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// A kept choice of `key` read by `fromCode`; a bad one is told in `problems` and leaves `value`.
template <typename Choice, typename FromCode>
void ReadChoice(const nlohmann::json& doc, const char* key, FromCode fromCode, Choice& value, std::string& problems) {
    if (!doc.contains(key)) return;
    const auto& kept = doc[key];
    // A value that is not a string skips `fromCode` and counts as a bad choice, like an unknown
    // code.
    const auto choice = kept.is_string() ? fromCode(kept.get<std::string>()) : std::nullopt;
    if (choice) value = *choice;
    else
        problems += std::string(problems.empty() ? "" : "; ") + "\"" + key + "\" is " + kept.dump() +
                    ", not one of the choices";
}

PlayerPreferences Parse(const std::string& text, std::string& problems) {
    const auto doc = nlohmann::json::parse(text);
    if (!doc.is_object()) throw std::runtime_error("not an object");
    PlayerPreferences prefs;
    if (doc.contains("soundOn")) {
        if (!doc["soundOn"].is_boolean()) throw std::runtime_error("\"soundOn\" is not true or false");
        prefs.soundOn = doc["soundOn"].get<bool>();
    }
    if (doc.contains("names")) {
        const auto& names = doc["names"];
        // A wrong number of names damages the whole file, while a strength or `moveOnlyToken` of
        // the wrong type below just leaves the default.
        if (!names.is_array() || names.size() != PlayerPreferences::kSeats)
            throw std::runtime_error("\"names\" is not a list of four names");
        for (std::size_t i = 0; i < prefs.names.size(); ++i) {
            if (!names[i].is_string()) throw std::runtime_error("a name is not a text");
            prefs.names[i] = CleanName(names[i].get<std::string>());
        }
    }
    if (doc.contains("computerStrength") && doc["computerStrength"].is_string())
        prefs.computerStrength = rules::StrengthFromName(doc["computerStrength"].get<std::string>());
    if (doc.contains("moveOnlyToken") && doc["moveOnlyToken"].is_boolean())
        prefs.moveOnlyToken = doc["moveOnlyToken"].get<bool>();
    ReadChoice(doc, "language", words::LanguageFromCode, prefs.language, problems);
    ReadChoice(doc, "digits", words::DigitsFromCode, prefs.digits, problems);
    return prefs;
}
}  // namespace

std::string CleanName(std::string_view typed) {
    std::string kept;
    std::size_t characters = 0;
    // Only kept characters count towards the limit. Fifteen letters, a space and another letter
    // fill it at the space, which the trim at the end then removes, leaving 15.
    while (!typed.empty() && characters < PlayerPreferences::kMaxNameLength) {
        const std::size_t length = SequenceLength(typed);
        // Dropping a single byte lets the scan pick up again at the next valid character, so "a",
        // 0xFF, "b" gives "ab".
        if (length == 0) {
            typed.remove_prefix(1);
            continue;
        }
        std::size_t at = 0;
        const char32_t c = utf8::NextCharacter(typed.substr(0, length), at);
        if (!ludo::service::IsForbiddenInName(c) && !(c == ' ' && kept.empty())) {
            kept.append(typed.substr(0, length));
            ++characters;
        }
        typed.remove_prefix(length);
    }
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept;
}

std::filesystem::path PlayerPreferences::FileIn(const std::filesystem::path& dataDir) {
    return dataDir / "player.json";
}

PlayerPreferences PlayerPreferences::Load(const std::filesystem::path& file, engine::Log& log) {
    std::error_code ec;
    // With `ec` the check does not throw, and a check that fails counts as a missing file.
    if (!std::filesystem::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string problem;
    try {
        std::string badChoices;
        auto prefs = Parse(buffer.str(), badChoices);
        if (!badChoices.empty())
            log.Error("The player preferences in " + file.string() + " hold a bad value (" + badChoices +
                      "): the default stands in for it and the rest of the file is kept");
        return prefs;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // Moved before the defaults are returned, since a later Save writes to this same path and
    // would replace the damaged file.
    const auto aside = files::MoveAside(file, ec);
    log.Warning("The player preferences in " + file.string() + " are damaged (" + problem + "); moved aside to " +
                aside.string() + (ec ? " failed: " + ec.message() : "") + ", using the defaults");
    return {};
}

PlayerPreferences PlayerPreferences::Load(engine::Engine& engine) {
    return Load(FileIn(engine.settings().dataDir), engine.log());
}

bool PlayerPreferences::Save(const std::filesystem::path& file, engine::Log& log) const {
    nlohmann::json doc{{"soundOn", soundOn},
                       {"names", names},
                       {"computerStrength", rules::StrengthName(computerStrength)},
                       {"moveOnlyToken", moveOnlyToken},
                       {"language", words::LanguageCode(language)},
                       {"digits", words::DigitsCode(digits)}};
    // The `replace` handler writes invalid UTF-8 in a name as U+FFFD; the default handler would
    // throw out of Save.
    std::string error;
    if (!files::WriteFileAtomically(file, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                                     error)) {
        log.Error("Could not save the player preferences: " + error);
        return false;
    }
    return true;
}

bool PlayerPreferences::Save(engine::Engine& engine) const {
    return Save(FileIn(engine.settings().dataDir), engine.log());
}

std::string PlayerPreferences::NameOf(int seat) const {
    // Seats count from 1. Seat 0 turns into a huge index, so `at` throws instead of reading
    // outside the array.
    const auto& kept = names.at(static_cast<std::size_t>(seat - 1));
    return kept.empty() ? words::Say("Player {}", {words::Number(seat)}) : kept;
}

}  // namespace scenes
