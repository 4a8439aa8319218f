/*
 * Works out the result of moving one chosen token, without changing the step counts it is given.
 * DecideWalk starts from a walk that moves nothing and fills in the kind, the end step and the
 * next turn as the cases apply; Path then expands the two step counts into the squares entered.
 */
#include "rules/walk.h"

#include <algorithm>

namespace rules {

std::vector<std::int32_t> Walk::Path() const {
    std::vector<std::int32_t> path;
    // One allocation: a walk asks for its path on every move.
    path.reserve(kind == Kind::YardExit ? 1 : static_cast<std::size_t>(std::max(stepsAfter - stepsBefore, 0)));
    if (kind == Kind::YardExit) path.push_back(1);
    if (kind == Kind::Track || kind == Kind::House)
        for (std::int32_t s = stepsBefore + 1; s <= stepsAfter; ++s) path.push_back(s);
    return path;
}

Walk DecideWalk(std::int32_t mode, std::optional<Colour> turn, Colour c, int token, const ColourSteps& steps,
                std::int32_t roll, std::int32_t trackLength) {
    const std::int32_t s = steps[static_cast<std::size_t>(token - 1)];
    Walk walk;
    walk.stepsBefore = s;
    walk.stepsAfter = s;
    // A finished token is caught here too: its remaining distance is 0, which any positive roll
    // exceeds.
    if (turn != c || roll > trackLength - s) {
        std::int32_t others = 0;
        for (int j = 1; j <= kTokensPerColour; ++j)
            if (j != token) others += steps[static_cast<std::size_t>(j - 1)];
        // Yard tokens count 0, so a sum of 0 means that no sibling has left the yard.
        if (others == 0 && roll != 6) walk.nextTurn = Successor(c, mode);
        return walk;
    }
    if (s == 0) {
        if (roll == 6) {
            walk.kind = Walk::Kind::YardExit;
            walk.stepsAfter = 1;
            walk.nextTurn = c;
        }
        return walk;
    }
    walk.stepsAfter = s + roll;
    // With 57 steps, a token at 51 reaches the house on a 6; a 5 leaves it on the track at 56.
    if (roll == trackLength - s) {
        walk.kind = Walk::Kind::House;
        walk.nextTurn = c;
    } else {
        walk.kind = Walk::Kind::Track;
        walk.nextTurn = roll == 6 ? std::optional<Colour>(c) : Successor(c, mode);
    }
    return walk;
}

}  // namespace rules
