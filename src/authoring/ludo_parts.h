#pragma once

#include <array>

#include "match/game_manager.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

// The pieces of the match scene, each authored by its own file.
namespace authoring::match_scene {

// Drawing order of the match scene, lowest first.
enum Layer : int {
    kBoardLayer = 0,
    kSquareLayer = 2,
    kMarkLayer = 3,
    kPlaceLayer = 4,
    kDieLayer = 6,
    kTokenLayer = 10,
    kWinLayer = 20,
    kBannerLayer = 25,
    kDialogLayer = 40,
};

// Squares, yards and the four track lists.
void AuthorBoard(engine::Scene& scene, match::GameManager& gm);
// Tokens with their markers, select buttons and contact trackers.
void AuthorTokens(engine::Scene& scene, match::GameManager& gm);
// The die, its places, the turn frames and the colours' place objects.
void AuthorDice(engine::Scene& scene, match::GameManager& gm);
// Win screens, the two questions, coins and greeting.
void AuthorScreens(engine::Scene& scene, match::GameManager& gm);

// Around the match, never changing it: the players' names at their corners (`online` may be
// null; in an online match, the seats' names), the turn banner with the note of a roll that moves nothing, the last move's trail,
// the places on the win screens and the match's end, and the rules page opened from the leave question.
using NameTags = std::array<engine::Label*, 4>;  // red, green, yellow, blue
NameTags AuthorPlayerTags(engine::Scene& scene, match::GameManager& gm, online_client::OnlineClient* online);
void AuthorTurnBanner(engine::Scene& scene, match::GameManager& gm, const NameTags& tags);
void AuthorMoveTrail(engine::Scene& scene, match::GameManager& gm);
void AuthorWinPlaces(engine::Scene& scene, match::GameManager& gm, const NameTags& tags);
void AuthorMatchRules(engine::Scene& scene, match::GameManager& gm);
// The online match's texts: the referee's refusals and the check of the dice.
void AuthorRoomParts(engine::Scene& scene, match::GameManager& gm);
// The turn clock, the notice of a seat played for, the question to an absent player, reactions.
void AuthorRoomSignals(engine::Scene& scene, match::GameManager& gm);

engine::Color ColourOf(match::Colour c);
engine::Color Lighter(engine::Color c);
// The ring that marks an offered token of fill `token`: as distinct on every colour.
engine::Color OfferRingOn(engine::Color token);

}  // namespace authoring::match_scene
