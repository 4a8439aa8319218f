#pragma once

#include <string_view>

#include "rules/colour.h"

// The match's shared vocabulary, from the rules, and how the scene's names spell colours.
namespace match {

using rules::Colour;
using rules::ColourOfLabel;
using rules::ColoursInPlay;
using rules::FromId;
using rules::HasTurns;
using rules::Id;
using rules::Index;
using rules::kColours;
using rules::kTokensPerColour;
using rules::Label;
using rules::Opponents;
using rules::Successor;

// "Red", "Green", ...: how member and routine names spell the colour.
std::string_view CapitalisedName(Colour c);
// "red", "green", ...: how field names begin.
std::string_view LowerName(Colour c);

}  // namespace match
