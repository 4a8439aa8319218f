#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace online {

// A roll as the server announced it in the room's log.
struct AnnouncedRoll {
    std::int64_t index = 0;
    int value = 0;
};

struct DiceCheck {
    bool verified = false;
    std::string text;  // "Dice verified", or what does not match, for the player
};

// Checks the revealed seed against the commitment published at the room's creation, and
// every announced roll against the roll the seed gives.
DiceCheck CheckDice(const std::string& seedHex, const std::string& commitmentHex,
                    const std::vector<AnnouncedRoll>& rolls);

}  // namespace online
