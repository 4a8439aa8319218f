#include "rules/capture.h"

#include "rules/board.h"

namespace rules {

std::vector<TokenRef> Captured(std::int32_t mode, Colour mover, std::string_view moverSquare,
                               const SquareNames& squares) {
    std::vector<TokenRef> out;
    // A mover beyond the board (no square name) shares nothing either.
    if (moverSquare.empty() || moverSquare == kYardSquareName || moverSquare == kSafeSquareName) return out;
    for (Colour o : Opponents(mover, mode))
        for (int k = 1; k <= kTokensPerColour; ++k)
            if (squares[static_cast<std::size_t>(Index(o))][static_cast<std::size_t>(k - 1)] == moverSquare)
                out.push_back({o, k});
    return out;
}

}  // namespace rules
