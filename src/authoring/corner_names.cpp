/*
 * Turns the state of a match into the short texts shown to players: who sits at a corner, whose
 * turn it is, a roll that moves nothing, a colour's name and a finishing place. Fixed wording
 * passes through words::Say, while a signed-in player's name is returned as it stands.
 */
#include "corner_names.h"

#include <algorithm>

#include "rules/mode.h"
#include "words/language.h"

namespace authoring::match_scene {

using match::Colour;

std::string CornerName(Colour c, std::int32_t mode, const PlayerPreferences& prefs, const std::string& signedInName) {
    if (!match::HasTurns(c, mode)) return {};
    if (const auto computer = rules::ModeOf(mode)->computer) {
        if (c == *computer) return words::Say("Computer");
        return signedInName.empty() ? words::Say("You") : signedInName;
    }
    const auto inPlay = match::ColoursInPlay(mode);
    // Position in turn order plus one: the colour at index 2 is seat 3.
    const int seat = static_cast<int>(std::find(inPlay.begin(), inPlay.end(), c) - inPlay.begin()) + 1;
    if (seat == 1 && prefs.names[0].empty() && !signedInName.empty()) return signedInName;
    return prefs.NameOf(seat);
}

std::string TurnText(const std::string& name, bool yours) {
    return yours ? words::Say("Your turn") : words::Say("{}'s turn", {name});
}

std::string NothingMovedText(int value) {
    return words::Say("Rolled {}: no token can move", {words::Number(value)});
}

std::string ColourName(Colour c) { return words::Say(match::CapitalisedName(c)); }

std::string PlaceText(int place) {
    static constexpr const char* kSuffixes[] = {"st", "nd", "rd"};
    // Place 2 takes kSuffixes[1] and gives 2nd; the range check keeps other values off the array,
    // so 4 gives 4th.
    const char* suffix = place >= 1 && place <= 3 ? kSuffixes[place - 1] : "th";
    return words::Say(std::to_string(place) + suffix);
}

}  // namespace authoring::match_scene
