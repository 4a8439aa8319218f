#include "ludo_scene.h"

#include "ludo_parts.h"
#include "online/room_session.h"
#include "from_scenes.h"
#include "scenes/palette.h"

namespace authoring {

namespace match_scene {
engine::Color ColourOf(match::Colour c) {
    static constexpr std::array<engine::Color, 4> kColours{palette::kRed, palette::kGreen, palette::kYellow,
                                                           palette::kBlue};
    return kColours[static_cast<std::size_t>(match::Index(c))];
}

engine::Color Lighter(engine::Color c) {
    auto lift = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) / 2); };
    return {lift(c.r), lift(c.g), lift(c.b), c.a};
}

engine::Color OfferRingOn(engine::Color token) {
    // Gold, the one colour no token, yard or square wears, stands apart from red, green and
    // blue tokens, 2.2:1 or more; on yellow (1.15:1) it reads as the token's own rim, so there
    // the ring is white: as light against the dark squares, and apart from the yellow.
    constexpr engine::Color kGold{255, 204, 0, 255};
    constexpr engine::Color kWhite{255, 255, 255, 255};
    constexpr double kEnough = 2;
    return engine::ContrastRatio(kGold, token) >= kEnough ? kGold : kWhite;
}
}  // namespace match_scene

void AuthorLudoScene(engine::Scene& scene, const SceneServices& services) {
    MakePanel(scene, "Background", {palette::kCanvasWidth / 2, palette::kCanvasHeight / 2, palette::kCanvasWidth,
                                    palette::kCanvasHeight},
              palette::kBackground)
        .appearance.cornerRadius = 0;
    auto& gm = scene.CreateObject("GameManager").AddComponent<match::GameManager>();
    scene.SetController(&gm);
    gm.onlineClient = services.onlineClient;
    gm.ads = services.ads;
    gm.journal = services.journal;
    gm.gameId = services.adGameId;
    if (!services.adPlacement.empty()) gm.myPlacementId = services.adPlacement;
    // Only a match of a started room plays one: a local match's scene stays as it was.
    if (services.rooms && services.rooms->inRoom() && services.rooms->started()) gm.rooms = services.rooms;
    MakeSoundHolder(scene);
    match_scene::AuthorBoard(scene, gm);
    match_scene::AuthorDice(scene, gm);
    match_scene::AuthorTokens(scene, gm);
    match_scene::AuthorScreens(scene, gm);
    const auto tags = match_scene::AuthorPlayerTags(scene, gm, services.onlineClient);
    match_scene::AuthorTurnBanner(scene, gm, tags);
    match_scene::AuthorMoveTrail(scene, gm);
    match_scene::AuthorWinPlaces(scene, gm, tags);
    match_scene::AuthorMatchRules(scene, gm);
    if (gm.rooms) match_scene::AuthorRoomParts(scene, gm);
}

}  // namespace authoring
