/*
 * Draws a small board under the given stage and returns a function that animates it. Squares,
 * yards, tokens and die are placed once; afterwards the returned function moves the tokens and
 * turns the die from the elapsed seconds alone. It keeps no state between calls, so frames may be
 * skipped or the clip restarted from zero.
 */
#include "house_ad_clip.h"

#include <array>
#include <cmath>
#include <vector>

#include "builders.h"
#include "palette.h"

namespace scenes {

namespace {

struct Spot {
    float x, y;
};

constexpr float kCell = 40;               // a square of the small board
constexpr int kCells = 10;                // the board is 10 x 10 squares
constexpr Spot kBoardCentre{360, 600};
constexpr double kStepSeconds = 0.25;     // as fast as a token walks in a match
constexpr double kRollSeconds = 1.2;      // the die tumbles this long, then shows six
// Seconds from one roll to the next; six stays up for the remaining 2.8.
constexpr double kRollPeriod = 4;

// Takes fractions too: (0, 0) gives (180, 420), the middle of the top left square, and (1.5, 1.5)
// gives (240, 480), the middle of the 4 x 4 corner yard.
Spot CellCentre(float column, float row) {
    const float left = kBoardCentre.x - kCells * kCell / 2;
    const float top = kBoardCentre.y - kCells * kCell / 2;
    return {left + (column + 0.5f) * kCell, top + (row + 0.5f) * kCell};
}

// The squares round the cross of the board, clockwise: one arm's eight, turned four times.
std::vector<Spot> Loop() {
    // The left arm, out along row 5 and back along row 4.
    constexpr std::array<std::array<float, 2>, 8> kArm{
        {{3, 5}, {2, 5}, {1, 5}, {0, 5}, {0, 4}, {1, 4}, {2, 4}, {3, 4}}};
    constexpr float kMid = (kCells - 1) / 2.0f;
    std::vector<Spot> cells;
    for (int turn = 0; turn < 4; ++turn)
        for (auto [x, y] : kArm) {
            // Offsets from the board's middle, 4.5, so that a quarter turn is (dx, dy) to (-dy,
            // dx). Square (3, 5) is (-1.5, 0.5); one turn makes it (-0.5, -1.5), square (4, 3),
            // the first of the top arm.
            float dx = x - kMid, dy = y - kMid;
            for (int i = 0; i < turn; ++i) {
                const float t = dx;
                dx = -dy;
                dy = t;
            }
            cells.push_back(CellCentre(kMid + dx, kMid + dy));
        }
    return cells;
}

engine::GameObject& Piece(engine::Scene& scene, const std::string& name, engine::GameObject& stage,
                          Spot at, float size, engine::Shape shape, engine::Color fill, int layer) {
    auto& o = MakeObject(scene, name, {at.x, at.y, size, size}, &stage);
    o.appearance.shape = shape;
    o.appearance.fill = fill;
    o.appearance.layer = layer;
    return o;
}

}  // namespace

ads::ClipAnimator AuthorHouseAdClip(engine::Scene& scene, engine::GameObject& stage, int layer) {
    using namespace palette;
    MakeLabel(scene, "adTitle", {360, 200, 600, 110}, "LUDO", 96, kYellow, &stage, layer).gameObject().appearance.bold =
        true;
    auto& board = Piece(scene, "adBoard", stage, kBoardCentre, kCells * kCell + 16, engine::Shape::RoundedRect, kPanel,
                        layer);
    board.appearance.cornerRadius = 12;
    const std::array<engine::Color, 4> yards{kRed, kGreen, kYellow, kBlue};
    // Clockwise from the top left, in step with the yards' colours.
    const std::array<Spot, 4> corners{CellCentre(1.5f, 1.5f), CellCentre(7.5f, 1.5f), CellCentre(7.5f, 7.5f),
                                               CellCentre(1.5f, 7.5f)};
    for (std::size_t i = 0; i < yards.size(); ++i)
        Piece(scene, "adYard" + std::to_string(i + 1), stage, corners[i], 4 * kCell - 8, engine::Shape::RoundedRect,
              yards[i], layer + 1)
            .appearance.cornerRadius = 10;
    const auto loop = Loop();
    for (std::size_t i = 0; i < loop.size(); ++i) {
        auto& square = Piece(scene, "adSquare" + std::to_string(i + 1), stage, loop[i], kCell - 4,
                             engine::Shape::Rect, kField, layer + 1);
        square.appearance.stroke = kPanelEdge;
        square.appearance.strokeWidth = 1;
    }
    Piece(scene, "adHome", stage, kBoardCentre, 2 * kCell - 6, engine::Shape::Star, kButton, layer + 1);

    auto& red = Piece(scene, "adRedToken", stage, loop[0], kCell - 6, engine::Shape::Token, kRed, layer + 3);
    auto& yellow = Piece(scene, "adYellowToken", stage, loop[loop.size() / 2], kCell - 6, engine::Shape::Token,
                         kYellow, layer + 3);
    auto& die = Piece(scene, "adDie", stage, {360, 920}, 110, engine::Shape::DieFace, kField, layer + 3);
    MakeLabel(scene, "adLine", {360, 1040, 660, 60}, "Roll a six, race home, play with friends!", 32, kLightText,
              &stage, layer);

    // The loop is copied since the local one ends here; the tokens and die are references, so the
    // scene's objects must outlive this function.
    return [loop, &red, &yellow, &die](double elapsed) {
        // Rounds down, so a token jumps from square to square: 1.3 s is step 5. Elapsed must not
        // be negative, as the step is unsigned.
        const auto step = static_cast<std::size_t>(elapsed / kStepSeconds);
        // Wraps after 32 squares, a lap of 8 s. Yellow stays 16 squares ahead of red, so the two
        // never share a square.
        const auto at = [&loop](std::size_t i) { return loop[i % loop.size()]; };
        red.SetPosition({at(step).x, at(step).y, 0});
        yellow.SetPosition({at(step + loop.size() / 2).x, at(step + loop.size() / 2).y, 0});
        // At 5 s the roll is 1 s old and still tumbling; at 5.5 s it shows six.
        die.appearance.variant = std::fmod(elapsed, kRollPeriod) < kRollSeconds ? 0 : 6;
    };
}

}  // namespace scenes
