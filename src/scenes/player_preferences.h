#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "rules/strength.h"
#include "words/language.h"

namespace engine {
class Engine;
class Log;
}  // namespace engine

namespace scenes {

// The game's own preferences: the sound switch, the players' names, the computer's strength,
// whether a person's only movable token moves by itself, the language and its digits. They live in a file
// of their own in the data directory, apart from the key-value store, which a payout empties.
struct PlayerPreferences {
    static constexpr std::size_t kMaxNameLength = 16;  // characters, not bytes
    static constexpr int kSeats = 4;

    bool soundOn = true;
    std::array<std::string, kSeats> names;  // an empty name shows as "Player N"
    // A missing or unreadable value reads as the default, keeping the rest of the file.
    rules::Strength computerStrength = rules::Strength::Easy;
    bool moveOnlyToken = false;
    // A file without them, older than the choice, reads as English; a value that is none of the
    // choices reads so too, with an error in the log, and the rest of the file is kept.
    words::Language language = words::Language::English;
    words::Digits digits = words::Digits::Western;

    // "player.json" in the data directory.
    static std::filesystem::path FileIn(const std::filesystem::path& dataDir);
    // A missing file gives the defaults; a damaged one is moved aside with a warning and
    // the defaults are used.
    static PlayerPreferences Load(const std::filesystem::path& file, engine::Log& log);
    static PlayerPreferences Load(engine::Engine& engine);
    // Replaces the file atomically; false, with an error in the log, when it cannot.
    bool Save(const std::filesystem::path& file, engine::Log& log) const;
    bool Save(engine::Engine& engine) const;

    // The name shown for seat 1 to 4: the kept name, else "Player N".
    std::string NameOf(int seat) const;
    // Makes the language and digits the ones every text is made in from now on.
    void ChooseWords() const { words::Choose(language, digits); }
};

// A name as it is kept: invalid UTF-8, control characters and the characters that reorder
// text (bidirectional embeddings, overrides, isolates) dropped, spaces trimmed at both ends,
// cut to kMaxNameLength characters.
std::string CleanName(std::string_view typed);

}  // namespace scenes
