#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rules/colour.h"

// A kind of match: who plays, which of them the computer plays and how many winners end it.
namespace rules {

struct Mode {
    // The menu's number for it, kept by the menu, the journal and the state dump: 2, 3 or 4
    // people on one device, kComputerMode for one person against the computer.
    std::int32_t number = 0;
    std::vector<Colour> colours;     // the colours in play, red, green, yellow, blue order
    Colour first = Colour::Red;      // who opens the match
    std::optional<Colour> computer;  // the colour the computer plays, if any
    int winnersToEnd = 1;            // the match ends with this winner

    // The one person's colour against the computer; none when people play every colour.
    std::optional<Colour> person() const;
    // The same colours in the same order, all played by people.
    std::int32_t peopleOnly() const;
};

// The mode of the menu's number; null outside 2 to 5.
const Mode* ModeOf(std::int32_t number);

}  // namespace rules
