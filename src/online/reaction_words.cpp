/*
 * Turns reaction ids, error codes and seconds into the short texts an online match shows. Words
 * pass through words::Say and the clock through WithChosenDigits, so callers get text ready to
 * display.
 */
#include "reaction_words.h"

#include <array>
#include <utility>

#include "refusal_text.h"
#include "words/language.h"

namespace online {

std::string ReactionText(std::string_view id) {
    // Drawn as words: the game's font has no emoji, and words need no colour glyphs to be read.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kWords{{
        {"nice", "Nice!"},
        {"haha", "Ha ha!"},
        {"wow", "Wow!"},
        {"oh_no", "Oh no!"},
        {"good_game", "Good game"},
        {"well_played", "Well played"},
        {"oops", "Oops!"},
        {"hurry_up", "Hurry up!"},
    }};
    // The id must match a key exactly, including case; the English beside it is what gets
    // translated.
    for (const auto& [key, english] : kWords)
        if (key == id) return words::Say(english);
    return {};
}

std::string PlayedForText(const std::string& displayName) {
    return words::Say("Played for {}: time ran out", {displayName});
}

std::string ReactionRefusalText(int errorCode) {
    // Code 100 is answered here, before the general refusal texts, which speak of taps.
    if (errorCode == 100) return words::Say("Wait a moment before the next reaction");
    return words::Say(RefusalText(errorCode));
}

std::string TurnTimeText(int seconds) {
    // Negative time shows as 0:00. Seconds are padded to two digits and minutes are not: 83 gives
    // 1:23 and 5 gives 0:05.
    const int s = seconds < 0 ? 0 : seconds;
    const std::string ss = std::to_string(s % 60);
    return words::WithChosenDigits(std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" + ss : ss));
}

}  // namespace online
