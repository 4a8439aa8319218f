#pragma once

#include <string>
#include <string_view>

namespace online {

// The words a reaction shows, in the chosen language; empty for an id outside the fixed set.
std::string ReactionText(std::string_view id);
// "Played for Ayesha: time ran out", in the chosen language.
std::string PlayedForText(const std::string& displayName);
// Why a reaction was not sent, in the chosen language.
std::string ReactionRefusalText(int errorCode);
// "0:23": the time left on a turn, in the chosen digits.
std::string TurnTimeText(int seconds);

}  // namespace online
