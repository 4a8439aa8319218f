#pragma once

#include <cstdint>
#include <string>

#include "match/colour.h"
#include "from_scenes.h"

namespace authoring::match_scene {

// Who plays colour `c` in the mode, as its corner names them. Against the computer: red is
// "Computer", yellow is "You" or the signed-in player's name. Otherwise the colours in turn
// order are seats 1 to 4, each with its kept name or "Player N"; the signed-in player stands
// for an unnamed seat 1. Empty for a colour without turns in the mode.
std::string CornerName(match::Colour c, std::int32_t mode, const PlayerPreferences& prefs,
                       const std::string& signedInName);

// "Ayesha's turn", "Computer's turn"; "Your turn" to the one who plays it on this device.
std::string TurnText(const std::string& name, bool yours);

// "Rolled 3: no token can move".
std::string NothingMovedText(int value);

// "Red", "Green", ...: a colour named for a player without a name.
std::string ColourName(match::Colour c);
// "1st", "2nd", "3rd", "4th".
std::string PlaceText(int place);

}  // namespace authoring::match_scene
