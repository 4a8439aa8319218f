/*
 * Builds a crowded Ludo board in the middle of a match from plain engine objects, as a drawing
 * load for the SDL benches. AuthorBusyMatch lays it out from back to front by layer, placing
 * squares and tokens through CellX and CellY, and already holds one moving part, the spinning star
 * frame. AuthorBusyMatchInMotion runs it first, then finds the die and one token by name to change
 * them, so those names tie the two functions together. Both moving components work out their pose
 * from the engine's clock and not from a count of frames.
 */
#include "busy_scene.h"

#include <cmath>
#include <string>

#include "scenes/palette.h"

namespace sdl_bench {
namespace {

constexpr float kCell = 46;
// The board is 15 cells centred on (360, 620), so its left edge is 360 - 7.5 * 46 = 15 and its top
// edge is 275.
constexpr float kLeft = 360 - 7.5f * kCell;
constexpr float kTop = 620 - 7.5f * kCell;
// The index is the colour number used throughout the layout, so the order must match that of
// yardCentres and of the coloured lanes.
constexpr engine::Color kColours[] = {scenes::palette::kRed, scenes::palette::kGreen, scenes::palette::kYellow,
                                      scenes::palette::kBlue};

// The position is the object's centre: the background of 720 by 1280 is put at (360, 640).
// Whatever isn't passed here, such as corner radius, stroke or text, is set by the caller on the
// returned object.
engine::GameObject& Put(engine::Scene& s, const std::string& name, float x, float y, float w, float h,
                        engine::Shape shape, engine::Color fill, int layer) {
    auto& o = s.CreateObject(name);
    o.SetPosition({x, y, 0});
    o.size = {w, h};
    o.appearance.shape = shape;
    o.appearance.fill = fill;
    o.appearance.layer = layer;
    return o;
}

// The turn frame's endless spin, as the match runs it: 200 degrees a second from the clock,
// so that every frame of a turn looks different and each pose comes back a turn later.
class Spin : public engine::Component {
public:
    // Keeps the authored angle, so the spin starts from it and not from zero.
    void Start() override { start_ = gameObject().rotation; }
    void Update() override {
        // The remainder is taken in double before narrowing, so the angle stays fine-grained
        // however long the clock has run. At 2 seconds, 400 degrees leaves 40, added to the start.
        gameObject().rotation = start_ + static_cast<float>(std::fmod(200 * engine().time(), 360.0));
    }

private:
    float start_ = 0;
};

// A token stepping along the board's middle row and column, a square every few frames, each
// step eased over frames as the game's walk is.
class Walk : public engine::Component {
public:
    void Update() override {
        constexpr double kStep = 0.2;  // seconds a square
        const double t = engine().time() / kStep;
        // The whole part picks the square and the fraction says how far the token is towards the
        // next. At 0.5 seconds t is 2.5, so it is halfway from square 2 to square 3, at x = 153.
        const auto square = static_cast<int>(t);
        const float along = static_cast<float>(t - square);
        auto at = [](int n) {
            // Squares 0 to 11 run rightwards along row 6, and 12 to 23 run down column 6 from the
            // top. The path wraps here, so the caller may ask for square + 1 without a check. From
            // 11 to 12, and from 23 to 0, the token crosses the board in one step.
            n %= 24;  // out along row 6 and back along column 6
            return n < 12 ? engine::Vec3{kLeftX + static_cast<float>(n) * kStepX, kRowY, 0}
                          : engine::Vec3{kColX, kTopY + static_cast<float>(n - 12) * kStepX, 0};
        };
        const engine::Vec3 a = at(square), b = at(square + 1);
        gameObject().SetPosition({a.x + (b.x - a.x) * along, a.y + (b.y - a.y) * along, 0});
    }

    // The same cell size as kCell, written again: change both together, or the walk leaves the
    // squares. The four positions below are the centres of column 0, row 6, column 6 and row 0.
    static constexpr float kStepX = 46;
    static constexpr float kLeftX = 360 - 7 * kStepX;
    static constexpr float kRowY = 620 - kStepX;
    static constexpr float kColX = 360 - kStepX;
    static constexpr float kTopY = 620 - 7 * kStepX;
};

// The half cell gives the centre of the column: column 0 is at 38 and column 7 at 360, the middle
// of the board.
float CellX(int col) { return kLeft + (static_cast<float>(col) + 0.5f) * kCell; }
float CellY(int row) { return kTop + (static_cast<float>(row) + 0.5f) * kCell; }

}  // namespace

void AuthorBusyMatch(engine::Scene& s) {
    Put(s, "background", 360, 640, 720, 1280, engine::Shape::Rect, {24, 32, 56, 255}, 0);
    Put(s, "board", 360, 620, 15 * kCell + 12, 15 * kCell + 12, engine::Shape::RoundedRect, {60, 48, 36, 255}, 0)
        .appearance.cornerRadius = 12;
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 15; ++col) {
            // The four corner yards of 6 by 6 and the 3 by 3 centre are left out, so 225 - 144 - 9
            // = 72 squares are made.
            const bool yard = (row < 6 || row > 8) && (col < 6 || col > 8);
            const bool centre = row >= 6 && row <= 8 && col >= 6 && col <= 8;
            if (yard || centre) continue;
            auto& square = Put(s, "Block" + std::to_string(row * 15 + col), CellX(col), CellY(row), kCell - 2,
                               kCell - 2, engine::Shape::Rect, {250, 248, 240, 255}, 1);
            square.tag = "Blocks";
            // Each lane colours five squares. The outermost one, column 0 here, keeps the plain
            // fill.
            if (row == 7 && col > 0 && col < 6) square.appearance.fill = kColours[0];
            if (col == 7 && row > 0 && row < 6) square.appearance.fill = kColours[1];
            if (row == 7 && col > 8 && col < 14) square.appearance.fill = kColours[2];
            if (col == 7 && row > 8 && row < 14) square.appearance.fill = kColours[3];
        }
    // Pairs of row and column, in that order, which is why the second number goes to CellX below.
    const int stars[][2] = {{6, 2}, {2, 8}, {8, 12}, {12, 6}, {8, 1}, {1, 6}, {6, 13}, {13, 8}};
    for (const auto& star : stars) {
        auto& o = Put(s, "Star", CellX(star[1]), CellY(star[0]), kCell * 0.8f, kCell * 0.8f, engine::Shape::Star,
                      {255, 215, 60, 255}, 2);
        o.appearance.stroke = {120, 90, 20, 255};
        o.appearance.strokeWidth = 2;
    }
    // A yard spans six cells, so its centre lies on the line between its third and fourth: 15 + 3
    // * 46 = 153 for the left ones. They go clockwise from the top left.
    const float yardCentres[][2] = {{CellX(2) + kCell / 2, CellY(2) + kCell / 2},
                                    {CellX(11) + kCell / 2, CellY(2) + kCell / 2},
                                    {CellX(11) + kCell / 2, CellY(11) + kCell / 2},
                                    {CellX(2) + kCell / 2, CellY(11) + kCell / 2}};
    for (int c = 0; c < 4; ++c) {
        const float x = yardCentres[c][0], y = yardCentres[c][1];
        Put(s, "yard" + std::to_string(c), x, y, 6 * kCell - 4, 6 * kCell - 4, engine::Shape::RoundedRect, kColours[c], 1)
            .appearance.cornerRadius = 16;
        Put(s, "yardInner" + std::to_string(c), x, y, 4 * kCell, 4 * kCell, engine::Shape::RoundedRect,
            {250, 248, 240, 255}, 2)
            .appearance.cornerRadius = 24;
        auto& tri = Put(s, "centre" + std::to_string(c), 360 + (c == 1 || c == 2 ? 1.f : -1.f) * 0,
                        620, 3 * kCell, 1.5f * kCell, engine::Shape::Triangle, kColours[c], 2);
        tri.appearance.variant = (c + 1) % 4;
        // Three quarters of a cell is half the triangle's depth, so each one reaches from the edge
        // of the centre block to the middle of the board.
        tri.SetPosition({360 + (c == 0 ? -0.75f : c == 2 ? 0.75f : 0) * kCell,
                        620 + (c == 1 ? -0.75f : c == 3 ? 0.75f : 0) * kCell, 0});
        // The left and right triangles lie on their sides, so width and height change places.
        if (c == 0 || c == 2) tri.size = {1.5f * kCell, 3 * kCell};
    }
    // Tokens: some at home, a stack of three on one square, a pair on a star.
    int n = 0;
    // The counter n runs on across all calls, so the order of the calls below fixes the names. The
    // first makes token0, a red token in its yard, which AuthorBusyMatchInMotion sets walking.
    auto token = [&](int colour, int number, float x, float y) {
        auto& o = Put(s, "token" + std::to_string(n++), x, y, kCell * 0.86f, kCell * 0.86f, engine::Shape::Token,
                      kColours[colour], 5);
        o.appearance.text = std::to_string(number);
        o.appearance.bold = true;
        o.appearance.textColor = {255, 255, 255, 255};
        o.AddComponent<engine::Button>();
        return &o;
    };
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 2; ++i)
            token(c, i + 1, yardCentres[c][0] + (i == 0 ? -1.f : 1.f) * kCell, yardCentres[c][1] - kCell);
    // Three colours at one position make the stack.
    for (int c = 0; c < 3; ++c) token(c, 3, CellX(6), CellY(4));
    token(3, 3, CellX(2), CellY(6));
    token(0, 4, CellX(2), CellY(6));
    token(1, 4, CellX(10), CellY(8));
    token(2, 4, CellX(13), CellY(6));
    // On the same square as the green token 4, a little larger and one layer above the tokens.
    auto& marker = Put(s, "redPlayer4Border", CellX(10), CellY(8), kCell * 1.1f, kCell * 1.1f, engine::Shape::Ring,
                       {255, 255, 255, 255}, 6);
    marker.appearance.strokeWidth = 5;
    auto& frame = Put(s, "frameRed", 110, 170, 150, 150, engine::Shape::Star, {240, 140, 140, 255}, 3);
    // Set before Spin starts, which takes it as its starting angle.
    frame.rotation = 30;
    frame.AddComponent<Spin>();
    auto& die = Put(s, "diceRoll", 360, 1110, 120, 120, engine::Shape::DieFace, {255, 255, 255, 255}, 4);
    die.appearance.variant = 5;
    die.AddComponent<engine::Button>();
    auto& title = Put(s, "turnLabel", 360, 160, 600, 70, engine::Shape::None, {0, 0, 0, 0}, 4);
    title.appearance.textColor = {250, 248, 240, 255};
    title.appearance.textSize = 40;
    title.appearance.bold = true;
    title.AddComponent<engine::Label>("RED PLAYER 4");
    auto& coins = Put(s, "coinText", 600, 60, 200, 60, engine::Shape::RoundedRect, {240, 170, 40, 255}, 4);
    coins.appearance.cornerRadius = 24;
    coins.appearance.textSize = 28;
    coins.AddComponent<engine::Label>("120");
}

void AuthorBusyMatchInMotion(engine::Scene& s) {
    AuthorBusyMatch(s);
    // A renamed object would be passed over without an error. From its first update, Walk
    // overrides the yard position given to token0.
    for (const auto& o : s.objects()) {
        if (o->name == "diceRoll") o->appearance.variant = 0;
        if (o->name == "token0") o->AddComponent<Walk>();
    }
}

}  // namespace sdl_bench
