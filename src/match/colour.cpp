/*
 * Spells a colour by indexing fixed tables with its enum value, so both tables must keep the order
 * of Colour: Yellow is 2.
 */
#include "colour.h"

#include <array>

namespace match {

namespace {
constexpr std::array<std::string_view, 4> kCapitalised{"Red", "Green", "Yellow", "Blue"};
constexpr std::array<std::string_view, 4> kLower{"red", "green", "yellow", "blue"};
}  // namespace

std::string_view CapitalisedName(Colour c) { return kCapitalised[static_cast<std::size_t>(Index(c))]; }
std::string_view LowerName(Colour c) { return kLower[static_cast<std::size_t>(Index(c))]; }

}  // namespace match
