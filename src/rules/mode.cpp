/*
 * Holds the kinds of match in one constant table; ModeOf hands out pointers into it, which stay
 * valid because the table never changes.
 */
#include "rules/mode.h"

#include <array>

namespace rules {

namespace {
constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

const std::array<Mode, 4> kModes{{
    {2, {R, Y}, R, std::nullopt, 1},
    {3, {R, G, Y}, R, std::nullopt, 2},
    {4, {R, G, Y, B}, R, std::nullopt, 3},
    {kComputerMode, {R, Y}, Y, R, 1},
}};
}  // namespace

std::optional<Colour> Mode::person() const {
    if (!computer) return std::nullopt;
    for (Colour c : colours)
        if (c != *computer) return c;
    return std::nullopt;
}

// Compares the colour lists in order, so kComputerMode, with red and yellow, gives 2; without a
// match it returns its own number.
std::int32_t Mode::peopleOnly() const {
    for (const Mode& m : kModes)
        if (!m.computer && m.colours == colours) return m.number;
    return number;
}

const Mode* ModeOf(std::int32_t number) {
    for (const Mode& m : kModes)
        if (m.number == number) return &m;
    return nullptr;
}

}  // namespace rules
