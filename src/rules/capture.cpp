#include "rules/capture.h"

namespace rules {

namespace {

// The opponent tokens `onSquare(colour, token)` finds on the mover's square, in the mode's order.
template <class OnSquare>
std::vector<TokenRef> OpponentsOn(std::int32_t mode, Colour mover, OnSquare onSquare) {
    std::vector<TokenRef> out;
    for (Colour o : Opponents(mover, mode))
        for (int k = 1; k <= kTokensPerColour; ++k)
            if (onSquare(o, k)) out.push_back({o, k});
    return out;
}

}  // namespace

std::vector<TokenRef> Captured(std::int32_t mode, Colour mover, std::string_view moverSquare,
                               const SquareNames& squares) {
    // A mover beyond the board (no square name) shares nothing either.
    if (moverSquare.empty() || moverSquare == kYardSquareName || moverSquare == kSafeSquareName) return {};
    return OpponentsOn(mode, mover, [&](Colour o, int k) {
        return squares[static_cast<std::size_t>(Index(o))][static_cast<std::size_t>(k - 1)] == moverSquare;
    });
}

std::vector<TokenRef> Captured(std::int32_t mode, TokenRef mover, const AllSteps& steps) {
    const std::int32_t moverSteps =
        steps[static_cast<std::size_t>(Index(mover.colour))][static_cast<std::size_t>(mover.token - 1)];
    // Only a ring square is shared between colours (each house is its colour's own); on the
    // ring, a square is one step count for each colour.
    const auto ring = RingIndexOf(mover.colour, moverSteps);
    if (!ring || CapturesNobody(SquareOf(mover.colour, moverSteps))) return {};
    return OpponentsOn(mode, mover.colour, [&](Colour o, int k) {
        const std::int32_t onto = StepsOnto(o, *ring);
        return onto <= kRingStepsPerColour && steps[static_cast<std::size_t>(Index(o))][static_cast<std::size_t>(k - 1)] == onto;
    });
}

}  // namespace rules
