/*
 * Builds each colour's tokens in its yard and wires them to the match controller. For a token it
 * creates three objects at the same seat: the token itself, a ring and a select button without a
 * shape of its own, the last two as children so that they go with it. A press on the button runs
 * the GameManager method picked from a table by colour and token number, and pointers to the
 * pieces are stored in the manager under the same two keys. SelectButtonName sits in the outer
 * namespace and supplies the buttons' object names.
 */
#include "board_layout.h"
#include "ludo_parts.h"
#include "match/player_contact_script.h"
#include "from_scenes.h"
#include "scene_registry.h"
#include "scenes/palette.h"
#include "words/language.h"

namespace authoring::match_scene {

using match::Colour;
using match::GameManager;

namespace {
using Handler = void (GameManager::*)();
// Indexed by match::Index(c), then by token number minus one, so the rows must keep the order red,
// green, yellow, blue. Green's token 3 is kHandlers[1][2], GreenPlayer3Movement.
constexpr std::array<std::array<Handler, 4>, 4> kHandlers{{
    {&GameManager::RedPlayer1Movement, &GameManager::RedPlayer2Movement, &GameManager::RedPlayer3Movement,
     &GameManager::RedPlayer4Movement},
    {&GameManager::GreenPlayer1Movement, &GameManager::GreenPlayer2Movement, &GameManager::GreenPlayer3Movement,
     &GameManager::GreenPlayer4Movement},
    {&GameManager::YellowPlayer1Movement, &GameManager::YellowPlayer2Movement, &GameManager::YellowPlayer3Movement,
     &GameManager::YellowPlayer4Movement},
    {&GameManager::BluePlayer1Movement, &GameManager::BluePlayer2Movement, &GameManager::BluePlayer3Movement,
     &GameManager::BluePlayer4Movement},
}};

constexpr float kTokenSize = 36;
constexpr float kMarkerSize = 50;
}  // namespace

void AuthorTokens(engine::Scene& scene, GameManager& gm) {
    for (Colour c : match::kColours) {
        const auto seats = board::YardSeats(c);
        for (int k = 1; k <= match::kTokensPerColour; ++k) {
            const engine::Vec3 p = seats[static_cast<std::size_t>(k - 1)];
            const std::string base = std::string(match::LowerName(c)) + "Player" + std::to_string(k);
            auto& token = MakeObject(scene, base, {p.x, p.y, kTokenSize, kTokenSize});
            token.appearance.shape = engine::Shape::Token;
            token.appearance.fill = ColourOf(c);
            token.appearance.stroke = palette::kPanelEdge;
            token.appearance.strokeWidth = 2;
            token.appearance.text = words::Number(k);
            token.appearance.textSize = 20;
            token.appearance.bold = true;
            token.appearance.textColor = palette::TextOn(token.appearance.fill);
            token.appearance.layer = kTokenLayer;
            token.SetContact(engine::ContactArea{engine::ContactArea::Kind::Circle, 0, 0, board::kTokenRadius, true});
            match::AddContactTracker(token, c, k);

            auto& border = MakeObject(scene, base + "Border", {p.x, p.y, kMarkerSize, kMarkerSize}, &token);
            border.appearance.shape = engine::Shape::Ring;
            border.appearance.stroke = OfferRingOn(ColourOf(c));
            border.appearance.strokeWidth = 6;
            border.appearance.layer = kTokenLayer + 1;
            border.SetActive(false);

            auto& select = MakeObject(scene, SelectButtonName(c, k), {p.x, p.y, board::kSquare, board::kSquare}, &token);
            select.appearance.layer = kTokenLayer + 2;
            auto& button = select.AddComponent<engine::Button>();
            button.interactable = false;
            // The handler is copied into the lambda, so the button keeps the method for its own
            // token; gm is held by reference and must outlive the button.
            button.AddListener([&gm, handler = kHandlers[static_cast<std::size_t>(match::Index(c))]
                                                         [static_cast<std::size_t>(k - 1)]] { (gm.*handler)(); });

            gm.of(c).tokens[static_cast<std::size_t>(k - 1)] = {&token, &border, &button};
        }
    }
}

}  // namespace authoring::match_scene

namespace authoring {

// The select buttons keep their historic spellings.
std::string SelectButtonName(rules::Colour c, int k) {
    // Red's token 1 gives redPlayer1Button, but tokens 3 and 4 give redPLayer3Button and
    // redPlayer4button, so take a button's name from here and do not compose it elsewhere.
    const std::string colour(match::LowerName(c));
    if (k == 3) return colour + "PLayer3Button";
    if (k == 4) return colour + "Player4button";
    return colour + "Player" + std::to_string(k) + "Button";
}

}  // namespace authoring
