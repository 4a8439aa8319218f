#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rules/colour.h"
#include "rules/offer.h"

// Where a chosen token's walk ends and who plays next.
namespace rules {

struct Walk {
    enum class Kind {
        None,      // nothing moves
        YardExit,  // a six brings the token onto its start square
        Track,     // the token walks the roll's squares and stops short of the final square
        House,     // the token walks exactly onto the final square and is finished
    };
    Kind kind = Kind::None;
    std::int32_t stepsBefore = 0;
    std::int32_t stepsAfter = 0;
    // The colour that plays next; none leaves the turn as it was.
    std::optional<Colour> nextTurn;
    // The step counts the token stands on after each placement, in order (one entry per
    // square entered; empty when nothing moves).
    std::vector<std::int32_t> Path() const;
    // A yard exit and a track walk make the token the last mover, whose square the capture
    // check reads; a house walk keeps the mover before it.
    bool MakesLastMover() const { return kind == Kind::YardExit || kind == Kind::Track; }
};

// The walk of token `token` (1 to 4) of colour `c` (whose four step counts are `steps`) for `roll`,
// when the turn is `turn`. Another colour's turn, a roll past the final square or a finished
// token move nothing: the turn then passes only when the colour's other tokens are all in
// their yards and the roll is not a six. A yard token without a six moves nothing and keeps
// the turn. A six or reaching the house keeps the turn; any other walk passes it on.
Walk DecideWalk(std::int32_t mode, std::optional<Colour> turn, Colour c, int token, const ColourSteps& steps,
                std::int32_t roll, std::int32_t trackLength = kTrackLength);

}  // namespace rules
