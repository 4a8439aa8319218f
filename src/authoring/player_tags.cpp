/*
 * Places a name tag on each colour's yard and fills it when the match starts. AuthorPlayerTags
 * creates the component, gives it the client and the room, and stores one label per colour; Start
 * later writes the names through those pointers. There is no Update here, so this component writes
 * the names once.
 */
#include "board_layout.h"
#include "corner_names.h"
#include "ludo_parts.h"
#include "online/room_session.h"
#include "from_scenes.h"
#include "scenes/main_menu_manager.h"
#include "scenes/palette.h"

namespace authoring::match_scene {

using match::Colour;

namespace {
// Fills the name tags when the match starts, from the mode, the kept names and who is signed
// in; in an online match, from the room's seats.
class PlayerTags : public engine::Component {
public:
    // Indexed by match::Index of the colour. Start uses the pointers without a null check, so each
    // slot must be filled before it runs.
    NameTags tags{};
    online_client::OnlineClient* online = nullptr;
    // Decides where the names come from: set, the room's seats; null, the mode and the kept names.
    const ::online::RoomSession* room = nullptr;

    void Start() override {
        if (room) {
            // Hides the tags first, so that a colour nobody sits at stays without one.
            for (auto* tag : tags) tag->gameObject().SetActive(false);
            for (const auto& seat : room->room().seats) {
                const auto c = match::FromId(seat.colour);
                if (!c) continue;
                auto* tag = tags[static_cast<std::size_t>(match::Index(*c))];
                FitBoldLine(*tag, seat.displayName.empty() ? ColourName(*c) : seat.displayName);
                tag->gameObject().SetActive(true);
            }
            return;
        }
        const std::int32_t mode = MainMenuManager::howManyPlayers;
        const auto prefs = PlayerPreferences::Load(engine());
        const auto user = online ? online->CurrentUser() : std::nullopt;
        const std::string signedIn = user ? user->displayName : std::string();
        for (Colour c : match::kColours) {
            auto* tag = tags[static_cast<std::size_t>(match::Index(c))];
            const std::string name = CornerName(c, mode, prefs, signedIn);
            FitBoldLine(*tag, name);
            // An empty name means there is nothing to show at this corner, so the tag goes too.
            tag->gameObject().SetActive(!name.empty());
        }
    }
};
}  // namespace

NameTags AuthorPlayerTags(engine::Scene& scene, match::GameManager& gm, online_client::OnlineClient* online) {
    auto& tags = scene.CreateObject("PlayerTags").AddComponent<PlayerTags>();
    tags.online = online;
    tags.room = gm.rooms;
    for (Colour c : match::kColours) {
        // In the band of the yard's colour above its inner field, where no token stands.
        const engine::Vec3 corner = board::CentreOf(board::YardCorner(c));
        // The corner square's centre is half a square in, so 2.5 squares more reach the middle of
        // a yard six squares wide.
        const float x = corner.x + 2.5f * board::kSquare;
        // Half a square up is the yard's top edge; 18.5 below it, a tag 32 high covers 2.5 to
        // 34.5.
        const float y = corner.y - board::kSquare / 2 + 18.5f;
        // The room signals look the tag up by this name to make it tappable, so the tags must be
        // authored before them.
        auto& tag = MakePanel(scene, std::string(match::LowerName(c)) + "NameTag", {x, y, 250, 32},
                              palette::kBackground, nullptr, kMarkLayer);
        tag.appearance.cornerRadius = 10;
        tag.appearance.textSize = 22;
        tag.appearance.bold = true;
        tag.appearance.textColor = palette::kLightText;
        tags.tags[static_cast<std::size_t>(match::Index(c))] = &tag.AddComponent<engine::Label>();
    }
    return tags.tags;
}

}  // namespace authoring::match_scene
