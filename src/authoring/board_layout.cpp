/*
 * Turns board positions into grid cells and cells into canvas points. The ring is walked once and
 * kept; a colour's track is cut from it at that colour's start and continued with its house.
 * Per-colour tables are indexed by match::Index, so their entries must follow its order.
 */
#include "board_layout.h"

namespace authoring::board {

using match::Colour;

// The half square moves from the cell's corner to its middle: row 7, column 7 gives x = 30 + 44 *
// 7.5 = 360 and y = 250 + 44 * 7.5 = 580.
engine::Vec3 CentreOf(Cell cell) {
    return {kLeft + kSquare * (static_cast<float>(cell.col) + 0.5f), kTop + kSquare * (static_cast<float>(cell.row) + 0.5f),
            0};
}

namespace {
std::array<Cell, kRingLength> BuildRing() {
    std::array<Cell, kRingLength> ring{};
    std::size_t i = 0;
    // The runs below add 52 cells in walking order, which has to match kRingLength; a cell's place
    // in this order is its ring index.
    auto add = [&](int row, int col) { ring[i++] = {row, col}; };
    for (int c = 1; c <= 5; ++c) add(6, c);     // left arm, towards the centre
    for (int r = 5; r >= 0; --r) add(r, 6);     // top arm, upwards
    add(0, 7);
    for (int r = 0; r <= 5; ++r) add(r, 8);     // top arm, downwards
    for (int c = 9; c <= 14; ++c) add(6, c);    // right arm, outwards
    add(7, 14);
    for (int c = 14; c >= 9; --c) add(8, c);    // right arm, inwards
    for (int r = 9; r <= 14; ++r) add(r, 8);    // bottom arm, downwards
    add(14, 7);
    for (int r = 14; r >= 9; --r) add(r, 6);    // bottom arm, upwards
    for (int c = 5; c >= 0; --c) add(8, c);     // left arm, outwards
    add(7, 0);
    add(6, 0);
    return ring;
}
}  // namespace

const std::array<Cell, kRingLength>& Ring() {
    static const auto ring = BuildRing();
    return ring;
}

std::array<Cell, kHomeColumn + 1> HouseCells(Colour c) {
    std::array<Cell, kHomeColumn + 1> cells{};
    for (int i = 0; i < kHomeColumn; ++i) {
        // Steps count from the outer edge inwards: red goes from column 1 up, yellow from column
        // 13 down, both along row 7.
        const int step = i + 1;
        switch (c) {
            case Colour::Red: cells[static_cast<std::size_t>(i)] = {7, step}; break;
            case Colour::Green: cells[static_cast<std::size_t>(i)] = {step, 7}; break;
            case Colour::Yellow: cells[static_cast<std::size_t>(i)] = {7, 14 - step}; break;
            case Colour::Blue: cells[static_cast<std::size_t>(i)] = {14 - step, 7}; break;
        }
    }
    // The final square: the colour's own side of the centre.
    static constexpr std::array<Cell, 4> kFinal{{{7, 6}, {6, 7}, {7, 8}, {8, 7}}};
    cells[kHomeColumn] = kFinal[static_cast<std::size_t>(match::Index(c))];
    return cells;
}

std::vector<Cell> TrackCells(Colour c) {
    std::vector<Cell> track;
    track.reserve(kTrackLength);
    for (int i = 0; i < kRingStepsPerColour; ++i)
        track.push_back(Ring()[static_cast<std::size_t>((StartIndex(c) + i) % kRingLength)]);
    for (const Cell& cell : HouseCells(c)) track.push_back(cell);
    return track;
}

Cell YardCorner(Colour c) {
    static constexpr std::array<Cell, 4> kCorners{{{0, 0}, {0, 9}, {9, 9}, {9, 0}}};
    return kCorners[static_cast<std::size_t>(match::Index(c))];
}

std::array<engine::Vec3, 4> YardSeats(Colour c) {
    const Cell corner = YardCorner(c);
    const engine::Vec3 topLeft = CentreOf(corner);
    // The yard's centre lies between its third and fourth cells.
    const float cx = topLeft.x + 2.5f * kSquare;
    // For red the corner's centre (52, 272) leads to (162, 382), and the seats lie 50 units off it
    // on both axes.
    const float cy = topLeft.y + 2.5f * kSquare;
    constexpr float d = 50;
    return {{{cx - d, cy - d, 0}, {cx + d, cy - d, 0}, {cx - d, cy + d, 0}, {cx + d, cy + d, 0}}};
}

}  // namespace authoring::board
