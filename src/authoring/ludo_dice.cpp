/*
 * Sets up the four corners of the match scene and the single die they share. The loop over the
 * colours gives each a frame, a plate and a plain object marking where the die rests, and stores
 * them in the manager's binding for that colour. A second set of places serves the game against
 * the computer. The die is built last because it starts at red's place, and its faces, rolling
 * image and tap area are its children, so moving the die takes them along.
 */
#include "ludo_parts.h"
#include "from_scenes.h"
#include "scenes/current_player_script.h"
#include "scenes/palette.h"
#include "words/language.h"

namespace authoring::match_scene {

using match::Colour;

namespace {
// The sizes nest around one centre: the die of 72 lies within the plate of 96, and the plate
// within the frame of 150.
constexpr float kDieSize = 72;
constexpr float kDieTapSize = 96;
constexpr float kPlateSize = 96;
constexpr float kFrameSize = 150;

// Object names and centre point for one colour's corner. Entries of kCorners are found by
// match::Index, so they must stay in the order red, green, yellow, blue.
struct Corner {
    const char* dicePlace;
    const char* frame;
    const char* place;
    float x, y;
};
// Red and green above the board, yellow and blue below it, each beside its own yard.
constexpr std::array<Corner, 4> kCorners{{
    {"redDiceRoll", "frameRed", "redPlace", 110, 170},
    {"greenDiceRoll", "frameGreen", "greenPlace", 610, 170},
    {"yellowDiceroll", "frameYellow", "yellowPlace", 610, 1000},
    {"blueDiceRoll", "frameBlue", "bluePlace", 110, 1000},
}};

engine::GameObject& MakePlate(engine::Scene& scene, const std::string& name, float x, float y, engine::Color fill) {
    auto& plate = MakePanel(scene, name, {x, y, kPlateSize, kPlateSize}, fill, nullptr, kPlaceLayer);
    plate.appearance.stroke = palette::kPanelEdge;
    plate.appearance.strokeWidth = 3;
    return plate;
}

// Gets no shape or fill, since it serves as a position: the die's starting point is read from
// red's.
engine::GameObject& MakeDicePlace(engine::Scene& scene, const std::string& name, float x, float y) {
    return MakeObject(scene, name, {x, y, kDieSize, kDieSize});
}
}  // namespace

void AuthorDice(engine::Scene& scene, match::GameManager& gm) {
    for (Colour c : match::kColours) {
        const Corner& corner = kCorners[static_cast<std::size_t>(match::Index(c))];
        auto& binding = gm.of(c);
        auto& frame = MakeObject(scene, corner.frame, {corner.x, corner.y, kFrameSize, kFrameSize});
        frame.appearance.shape = engine::Shape::Star;
        frame.appearance.fill = Lighter(ColourOf(c));
        // One layer under the plates, so the plate covers the middle of the star.
        frame.appearance.layer = kPlaceLayer - 1;
        frame.AddComponent<currentPlayerScript>();
        binding.frame = &frame;
        binding.place = &MakePlate(scene, corner.place, corner.x, corner.y, ColourOf(c));
        binding.dicePlace = &MakeDicePlace(scene, corner.dicePlace, corner.x, corner.y);
    }

    // Against the computer: red's and yellow's own places in their corners, so the die sits
    // in the spinning turn frame as in every other mode; the computer's tag stands above red's.
    const auto& redCorner = kCorners[static_cast<std::size_t>(Index(Colour::Red))];
    const auto& yellowCorner = kCorners[static_cast<std::size_t>(Index(Colour::Yellow))];
    gm.cRedDicePlace = &MakeDicePlace(scene, "cRedDicePlace", redCorner.x, redCorner.y);
    gm.cYellowDicePlace = &MakeDicePlace(scene, "cYellowDicePlace", yellowCorner.x, yellowCorner.y);
    // These two stand exactly on the ordinary plates of red and yellow; they start hidden, along
    // with the computer's tag.
    gm.credPlace = &MakePlate(scene, "credPlace", redCorner.x, redCorner.y, ColourOf(Colour::Red));
    gm.cyellowPlace = &MakePlate(scene, "cyellowPlace", yellowCorner.x, yellowCorner.y, ColourOf(Colour::Yellow));
    auto& computer = MakeLabel(scene, "computerplace", {redCorner.x, 50, 200, 40}, "COMPUTER", 26,
                               palette::kLightText, nullptr, kPlaceLayer + 1);
    gm.computerplace = &computer.gameObject();
    for (auto* hidden : {gm.credPlace, gm.cyellowPlace, gm.computerplace}) hidden->SetActive(false);

    // The die stands ready at red's place; its faces, rolling die and button travel with it.
    const engine::Vec3 start = gm.of(Colour::Red).dicePlace->position();
    auto& die = MakeObject(scene, "diceRoll", {start.x, start.y, kDieSize, kDieSize});
    die.appearance.shape = engine::Shape::RoundedRect;
    die.appearance.cornerRadius = 12;
    die.appearance.fill = palette::kPanel;
    die.appearance.stroke = palette::kPanelEdge;
    die.appearance.strokeWidth = 3;
    die.appearance.text = words::Say("ROLL");
    die.appearance.textSize = 22;
    die.appearance.bold = true;
    die.appearance.layer = kDieLayer;
    gm.diceRoll = &die;

    auto& rolling = MakeObject(scene, "diceAnimation", {start.x, start.y, kDieSize, kDieSize}, &die);
    rolling.appearance.shape = engine::Shape::DieFace;
    rolling.appearance.variant = 0;
    rolling.appearance.layer = kDieLayer + 1;
    rolling.SetActive(false);
    gm.diceAnimation = &rolling;

    // Face v goes in slot v - 1, so a 3 is diceFaces[2] with variant 3. The six lie on one spot
    // and on the same layer as the rolling die, hence each starts hidden.
    for (int v = 1; v <= 6; ++v) {
        auto& face = MakeObject(scene, "dice" + std::to_string(v) + "rollAnimation",
                                {start.x, start.y, kDieSize, kDieSize}, &die);
        face.appearance.shape = engine::Shape::DieFace;
        face.appearance.variant = v;
        face.appearance.layer = kDieLayer + 1;
        face.SetActive(false);
        gm.diceFaces[static_cast<std::size_t>(v - 1)] = &face;
    }

    // The die is drawn smaller than a thumb needs; its tap area is not.
    auto& press = MakeObject(scene, "diceRollButton", {start.x, start.y, kDieTapSize, kDieTapSize}, &die);
    // Above the faces on kDieLayer + 1. The tap square of 96 reaches 12 beyond the die of 72 on
    // each side.
    press.appearance.layer = kDieLayer + 2;
    auto& button = press.AddComponent<engine::Button>();
    button.AddListener([&gm] { gm.DiceRolling(); });
    gm.diceRollButton = &button;
    scene.BindConfirmKey(press);  // Space and Enter roll, where a tap could
}

}  // namespace authoring::match_scene
