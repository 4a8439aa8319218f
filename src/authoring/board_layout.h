#pragma once

#include <array>
#include <string>
#include <vector>

#include "match/colour.h"
#include "rules/board.h"
#include "platform/engine/geometry.h"

// The geometry of the Ludo board: a 15 x 15 grid of 44-unit squares centred on the canvas.
// Red's yard is top left, green's top right, yellow's bottom right and blue's bottom left,
// so that walking the ring clockwise passes the colours in turn order.
namespace authoring::board {

inline constexpr float kSquare = 44;
inline constexpr int kGrid = 15;
inline constexpr float kLeft = 30;   // (720 - 15 * 44) / 2
inline constexpr float kTop = 250;
inline constexpr int kRingLength = rules::kRingLength;
inline constexpr int kRingStepsPerColour = rules::kRingStepsPerColour;
inline constexpr int kHomeColumn = rules::kHomeColumn;
inline constexpr int kTrackLength = rules::kTrackLength;
inline constexpr float kTokenRadius = 14;

struct Cell {
    int row = 0;
    int col = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

engine::Vec3 CentreOf(Cell cell);

// The shared ring, clockwise from red's start square.
const std::array<Cell, kRingLength>& Ring();
// Where on the ring each colour's tokens come out, and which squares are safe.
using rules::IsSafe;
using rules::StartIndex;
// The colour's home column, from the ring inwards, then its final square in the centre.
std::array<Cell, kHomeColumn + 1> HouseCells(match::Colour c);
// The colour's whole track: 51 ring squares from its start, then its house.
std::vector<Cell> TrackCells(match::Colour c);

// Square names: "Star" for safe squares, "Block1" ... for the others of the ring,
// "RedHouse1" ... "RedHouse6" for red's house.
using rules::HouseSquareName;
using rules::RingSquareName;

// The top-left cell of the colour's 6 x 6 yard.
Cell YardCorner(match::Colour c);
// The four seats of a colour's tokens in its yard.
std::array<engine::Vec3, 4> YardSeats(match::Colour c);

}  // namespace authoring::board
