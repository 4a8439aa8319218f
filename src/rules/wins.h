#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/colour.h"

// Who has won, when the match ends and where the turn goes past the winners.
namespace rules {

// What the end of a turn shows and does, in order.
struct WinEffect {
    enum class Kind {
        WinSound,     // the win sound
        ShowWinner,   // the colour's win screen shown (again, for a colour that had won)
        RequestVideo, // the video offered after a win
        EndMatch,     // the match ends
    };
    Kind kind;
    Colour colour = Colour::Red;  // for ShowWinner
    friend bool operator==(const WinEffect&, const WinEffect&) = default;
};

struct WinCheck {
    std::vector<WinEffect> effects;
    std::optional<Colour> turn;  // the turn after the check
    bool ended = false;
};

// A colour is finished when all four of its tokens have reached the house.
constexpr bool Finished(std::int32_t inHouse) { return inHouse > 3; }

// The win detection of an end of turn. A finished colour has won once shown as a winner
// (`won`). A finished colour is announced on its own
// turn, which then goes to the next colour that has not won; a colour that has won is shown
// again, without a sound, whenever the turn reaches it, and passed over. The match ends with
// the mode's last winner (Mode::winnersToEnd).
WinCheck DetectWinners(std::int32_t mode, const std::array<std::int32_t, 4>& inHouse, const std::array<bool, 4>& won,
                       std::optional<Colour> turn);

}  // namespace rules
