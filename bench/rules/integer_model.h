#pragma once

#include <array>
#include <cstdint>

// The match rules written again, plainly, with nothing but integers: the anchor the rules
// library's speed is measured against. It shares no code with the library; the bench checks
// that both play the same matches from the same rolls and choices.
namespace integer_model {

// Colours 0 to 3 (red, green, yellow, blue); tokens 0 to 3; step counts 0 (yard) to 57 (home).
struct Match {
    int mode = 0;
    int turn = -1;  // -1: the mode has no turns
    int lastColour = -1, lastToken = -1;  // the last token to leave its yard or walk the track
    std::array<std::array<int, 4>, 4> steps{};
    std::array<int, 4> places{};  // 0 until the colour wins, then its place
    int winners = 0;
    bool ended = false;
};

Match NewMatch(int mode);
// The tokens (bit k for token k) the roll lets the colour whose turn it is move; the
// computer's colour offers only its own pick.
unsigned Offered(const Match& m, int roll);
// Plays the roll with token `token` (0 to 3, one of those offered) or, with -1 when nothing
// is offered, passes the turn.
void Play(Match& m, int roll, int token);

}  // namespace integer_model
