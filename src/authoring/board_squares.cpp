/*
 * Builds the match scene's board and the path each colour's tokens follow. Frame, yards and centre
 * come first, then the ring squares, kept in a local array by ring index, then each colour's
 * house. The tracks in the GameManager point at these same objects, so ring squares are shared
 * between colours while house squares belong to one. Positions come from the board geometry, and
 * layers set what is drawn over what.
 */
#include "board_layout.h"
#include "ludo_parts.h"
#include "from_scenes.h"
#include "scenes/palette.h"

namespace authoring::match_scene {

using match::Colour;

namespace {
constexpr engine::Color kSquareFill{252, 250, 245, 255};
constexpr engine::Color kGridLine{70, 60, 50, 255};
constexpr engine::Color kStarMark{120, 110, 100, 255};

engine::GameObject& MakeSquare(engine::Scene& scene, const std::string& name, board::Cell cell, engine::Color fill) {
    const engine::Vec3 p = board::CentreOf(cell);
    auto& square = MakeObject(scene, name, {p.x, p.y, board::kSquare, board::kSquare});
    square.tag = "Blocks";
    square.appearance.shape = engine::Shape::Rect;
    square.appearance.fill = fill;
    square.appearance.stroke = kGridLine;
    square.appearance.strokeWidth = 1;
    square.appearance.layer = kSquareLayer;
    // The contact box is as large as the square itself, so neighbours meet at their shared edge
    // with no gap.
    square.SetContact(engine::ContactArea{engine::ContactArea::Kind::Box, board::kSquare, board::kSquare, 0, false});
    return square;
}

void MarkSafe(engine::Scene& scene, engine::GameObject& square) {
    auto& mark = MakeObject(scene, "SafeMark", {square.position().x, square.position().y, 30, 30}, &square);
    mark.appearance.shape = engine::Shape::Star;
    mark.appearance.fill = kStarMark;
    mark.appearance.layer = kMarkLayer;
}

void MakeYard(engine::Scene& scene, Colour c) {
    const engine::Vec3 corner = board::CentreOf(board::YardCorner(c));
    // The corner cell's centre is already half a square in, so 2.5 more squares reach 3, the
    // middle of a yard 6 cells wide.
    const float cx = corner.x + 2.5f * board::kSquare;
    const float cy = corner.y + 2.5f * board::kSquare;
    const std::string name(match::CapitalisedName(c));
    auto& yard = MakeObject(scene, name + "Yard", {cx, cy, 6 * board::kSquare, 6 * board::kSquare});
    yard.appearance.shape = engine::Shape::Rect;
    yard.appearance.fill = ColourOf(c);
    yard.appearance.stroke = kGridLine;
    yard.appearance.strokeWidth = 2;
    yard.appearance.layer = kBoardLayer;
    MakePanel(scene, name + "YardInner", {cx, cy, 190, 190}, kSquareFill, nullptr, kBoardLayer + 1);
    int seat = 1;
    for (const engine::Vec3& p : board::YardSeats(c)) {
        // Seat numbers start at 1 and follow the order of YardSeats: top left, top right, bottom
        // left, bottom right.
        auto& circle = MakeObject(scene, name + "Seat" + std::to_string(seat++), {p.x, p.y, 52, 52});
        circle.appearance.shape = engine::Shape::Circle;
        circle.appearance.fill = Lighter(ColourOf(c));
        circle.appearance.layer = kSquareLayer;
    }
}

void MakeCentre(engine::Scene& scene) {
    // Beneath the four final squares; the middle and the corners belong to no track.
    const engine::Vec3 p = board::CentreOf({7, 7});
    auto& o = MakeObject(scene, "Centre", {p.x, p.y, 3 * board::kSquare, 3 * board::kSquare});
    o.appearance.shape = engine::Shape::Rect;
    o.appearance.fill = palette::kPanel;
    o.appearance.layer = kBoardLayer + 1;
}
}  // namespace

void AuthorBoard(engine::Scene& scene, match::GameManager& gm) {
    const float side = board::kGrid * board::kSquare;
    // Eight units larger than the 15 * 44 = 660 grid, which leaves a rim of 4 on every side.
    auto& frame = MakeObject(scene, "Board", {board::kLeft + side / 2, board::kTop + side / 2, side + 8, side + 8});
    frame.appearance.shape = engine::Shape::Rect;
    frame.appearance.fill = kGridLine;
    frame.appearance.layer = kBoardLayer;
    for (Colour c : match::kColours) MakeYard(scene, c);
    MakeCentre(scene);

    std::array<engine::GameObject*, board::kRingLength> ring{};
    for (int i = 0; i < board::kRingLength; ++i) {
        engine::Color fill = kSquareFill;
        // A ring square where a colour comes out is painted in that colour; the rest stay plain.
        for (Colour c : match::kColours)
            if (board::StartIndex(c) == i) fill = ColourOf(c);
        auto& square = MakeSquare(scene, board::RingSquareName(i), board::Ring()[static_cast<std::size_t>(i)], fill);
        if (board::IsSafe(i)) MarkSafe(scene, square);
        ring[static_cast<std::size_t>(i)] = &square;
    }

    for (Colour c : match::kColours) {
        // The track is appended to and not cleared here, so it must be empty on entry: a second
        // call for the same GameManager would double it.
        auto& track = gm.of(c).movementBlock;
        // The index wraps at the ring's end: with 52 squares, a start at 39 would take 39 to 51
        // and then go on from 0.
        for (int i = 0; i < board::kRingStepsPerColour; ++i)
            track.push_back(ring[static_cast<std::size_t>((board::StartIndex(c) + i) % board::kRingLength)]);
        const auto house = board::HouseCells(c);
        // Square names count from 1 while i counts from 0, and the extra turn at i = kHomeColumn
        // makes the final square.
        for (int i = 0; i <= board::kHomeColumn; ++i) {
            auto& square = MakeSquare(scene, board::HouseSquareName(c, i + 1), house[static_cast<std::size_t>(i)],
                                      ColourOf(c));
            if (i == board::kHomeColumn) {
                // The final square is the colour's triangle of the centre, pointing inwards.
                static constexpr std::array<int, 4> kPointing{1, 2, 3, 0};
                square.appearance.shape = engine::Shape::Triangle;
                square.appearance.variant = kPointing[static_cast<std::size_t>(match::Index(c))];
            }
            track.push_back(&square);
        }
    }
}

}  // namespace authoring::match_scene
