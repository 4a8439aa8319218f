#include <array>

#include "board_layout.h"
#include "from_scenes.h"
#include "ludo_parts.h"
#include "online/reaction_words.h"
#include "online/room_session.h"
#include "scenes/palette.h"
#include "server/core/room_reactions.h"
#include "words/language.h"

namespace authoring::match_scene {

using match::Colour;

namespace {
// The middle of a yard's bottom band, under its inner field, where no token stands: the name
// tag has the top band.
engine::Vec3 YardFoot(Colour c) {
    // The corner's centre plus 2.5 squares is the yard's middle across; plus 5 squares down is the
    // centre of its sixth and last row, raised by 4.
    const engine::Vec3 corner = board::CentreOf(board::YardCorner(c));
    return {corner.x + 2.5f * board::kSquare, corner.y + 5 * board::kSquare - 4, 0};
}

// The online match's signals around the board: the time left by the corner of the seat on turn,
// the reactions by their senders' corners, the notice of a seat played for when its time ran
// out, the question to a player who ran out twice, and the reactions to send. A name tag's tap
// mutes that player's reactions, and the next unmutes them.
class RoomSignals : public engine::Component {
public:
    match::GameManager* gm = nullptr;
    // Both arrays are indexed by match::Index of the colour, not by the seat's number.
    std::array<engine::Label*, 4> clocks{};
    std::array<engine::Label*, 4> reactions{};
    engine::Label* playedFor = nullptr;
    engine::GameObject* stillThere = nullptr;
    engine::GameObject* choices = nullptr;

    void Update() override {
        // Outside a room nothing is touched, so the parts keep the state they last had.
        if (!gm->rooms || !gm->rooms->inRoom()) return;
        auto& rooms = *gm->rooms;
        const double now = engine().time();
        const auto left = rooms.turnClock().SecondsLeft(now);
        const auto turn = gm->turn();
        for (Colour c : match::kColours) {
            auto* clock = clocks[static_cast<std::size_t>(match::Index(c))];
            // Needs a running clock, this colour's turn and an unfinished match. The time is read
            // only when this holds, so an empty `left` is not dereferenced.
            const bool shown = left && turn == c && !gm->matchEnded();
            if (shown) clock->text = online::TurnTimeText(*left);
            clock->gameObject().SetActive(shown);
        }
        // Notices are kept by seat number and labels by colour, so each seat's colour leads from
        // one to the other. A seat whose colour cannot be read is skipped.
        for (std::size_t i = 0; i < rooms.room().seats.size(); ++i) {
            const auto c = match::FromId(rooms.room().seats[i].colour);
            if (!c) continue;
            auto* label = reactions[static_cast<std::size_t>(match::Index(*c))];
            const auto reaction = rooms.notices.ReactionOf(static_cast<int>(i), now);
            const bool muted = rooms.notices.muted(static_cast<int>(i));
            // Muted wins over a reaction: a muted player's bubble reads "Muted" whatever they
            // send. With neither, the text is empty and the bubble is hidden.
            label->text = muted ? words::Say("Muted") : reaction ? online::ReactionText(*reaction) : std::string();
            label->gameObject().SetActive(!label->text.empty());
        }
        const auto name = rooms.notices.PlayedFor(now);
        playedFor->text = name ? online::PlayedForText(*name) : std::string();
        stillThere->SetActive(rooms.notices.askStillThere());
    }

    void ToggleMute(Colour c) {
        if (!gm->rooms || !gm->rooms->inRoom()) return;
        const auto& seats = gm->rooms->room().seats;
        for (std::size_t i = 0; i < seats.size(); ++i) {
            const int seat = static_cast<int>(i);
            // The player's own seat is passed over, so a tap on one's own tag does nothing.
            if (match::FromId(seats[i].colour) != c || gm->rooms->mySeat() == seat) continue;
            gm->rooms->notices.SetMuted(seat, !gm->rooms->notices.muted(seat));
        }
    }

    void Send(std::string_view reaction) {
        // Closes the choices before the checks, so a tap puts them away even when nothing can be
        // sent.
        choices->SetActive(false);
        if (!gm->rooms) return;
        const auto seat = gm->rooms->mySeat();
        if (!seat) return;
        online_client::Intent intent{*seat, 0, std::string(reaction)};
        // The answer comes later, in the callback. Only a refusal is written, to the status line
        // that AuthorRoomParts creates before these signals.
        gm->scene().Await(gm->rooms->Send(intent), [this](const online_client::Pending<std::int64_t>& sent) {
            if (sent.failed()) gm->onlineStatusText->text = online::ReactionRefusalText(sent.errorCode());
        });
    }
};
}  // namespace

void AuthorRoomSignals(engine::Scene& scene, match::GameManager& gm) {
    using namespace palette;
    auto& signals = scene.CreateObject("RoomSignals").AddComponent<RoomSignals>();
    signals.gm = &gm;
    for (Colour c : match::kColours) {
        const auto at = YardFoot(c);
        const std::string name(match::LowerName(c));
        // The clock covers 114 to 38 left of the yard's middle and the bubble 30 left to 130
        // right, so the two share the band with a gap of 8.
        auto& clock = MakePanel(scene, name + "TurnClock", {at.x - 76, at.y, 76, 30}, ColourOf(c), nullptr, kBannerLayer);
        clock.appearance.cornerRadius = 12;
        clock.appearance.textSize = 22;
        clock.appearance.bold = true;
        clock.appearance.textColor = TextOn(ColourOf(c));
        signals.clocks[static_cast<std::size_t>(match::Index(c))] = &clock.AddComponent<engine::Label>();
        clock.SetActive(false);
        auto& bubble = MakePanel(scene, name + "ReactionText", {at.x + 50, at.y, 160, 30}, kPanel, nullptr, kBannerLayer);
        bubble.appearance.cornerRadius = 14;
        bubble.appearance.textSize = 20;
        bubble.appearance.textColor = kText;
        signals.reactions[static_cast<std::size_t>(match::Index(c))] = &bubble.AddComponent<engine::Label>();
        bubble.SetActive(false);
        // Without a tag of this name, the colour simply gets no mute button.
        if (auto* tag = scene.Find(name + "NameTag"))
            tag->AddComponent<engine::Button>().AddListener([&signals, c] { signals.ToggleMute(c); });
    }
    signals.playedFor = &MakeLabel(scene, "playedForText", {360, 1116, 680, 32}, "", 22, kLightText, nullptr,
                                   kBannerLayer);

    auto& react = MakeButton(scene, "reactButton", {610, 160, 170, 64}, "React", kButtonSecondary, nullptr,
                             kBannerLayer);
    auto& choices = MakePanel(scene, "reactionChoices", {360, 290, 700, 136}, kShade, nullptr, kDialogLayer);
    choices.appearance.cornerRadius = 16;
    for (std::size_t i = 0; i < ludo::service::kReactionIds.size(); ++i) {
        const auto id = ludo::service::kReactionIds[i];
        // Four to a row: the sixth id (i = 5) lands in column 1 of row 1, at x 272 and y 323. The
        // panel has room for two rows; a ninth id would stand at y 389, below its edge at 358.
        const float x = 96 + 176 * static_cast<float>(i % 4);
        const float y = 257 + 66 * static_cast<float>(i / 4);
        auto& button = MakeButton(scene, "reaction_" + std::string(id), {x, y, 168, 56},
                                  online::ReactionText(id), kPanel, &choices, kDialogLayer + 1);
        button.gameObject().appearance.textSize = 22;
        button.AddListener([&signals, id] { signals.Send(id); });
    }
    choices.SetActive(false);
    signals.choices = &choices;
    // The same button opens and closes the choices.
    react.AddListener([&choices] { choices.SetActive(!choices.activeSelf()); });

    // Its layer lies over the reaction choices, so open choices cannot cover the question.
    auto& question = MakePanel(scene, "stillTherePanel", {360, 640, 520, 240}, kPanel, nullptr, kDialogLayer + 4);
    question.appearance.cornerRadius = 20;
    MakeLabel(scene, "stillThereText", {360, 590, 480, 60}, "Are you still there?", 32, kText, &question,
              kDialogLayer + 5);
    MakeButton(scene, "stillHereButton", {360, 690, 240, 80}, "I'm here", kConfirm, &question, kDialogLayer + 5)
        .AddListener([&gm] {
            // Only records the answer; Update hides the panel once the notices stop asking.
            if (gm.rooms) gm.rooms->notices.AnswerStillThere();
        });
    question.SetActive(false);
    signals.stillThere = &question;
}

}  // namespace authoring::match_scene
