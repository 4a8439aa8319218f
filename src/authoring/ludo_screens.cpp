/*
 * Builds what lies over and around the board: a winner panel for each colour, the coin and
 * withdrawal controls, and two yes-or-no questions. AuthorScreens runs the helpers in turn, and
 * the pieces end up as pointers in the GameManager, whose methods the listeners call. The
 * questions share one builder that takes wording, button colours and handlers as arguments.
 * Dialogs start at kDialogLayer so that they cover the win panels and the tokens. The listeners
 * hold the manager by reference, so it must outlive the buttons.
 */
#include "board_layout.h"
#include "ludo_parts.h"
#include "from_scenes.h"
#include "scenes/palette.h"
#include "words/language.h"

namespace authoring::match_scene {

using match::Colour;
using match::GameManager;

namespace {
constexpr float kCentreX = palette::kCanvasWidth / 2;

void MakeWinScreens(engine::Scene& scene, GameManager& gm) {
    for (Colour c : match::kColours) {
        const engine::Vec3 corner = board::CentreOf(board::YardCorner(c));
        // The centres of six squares in a row lie at offsets 0 to 5, whose middle is 2.5, so the
        // panel is centred on a block of six by six squares that starts at the yard's corner
        // square.
        const float x = corner.x + 2.5f * board::kSquare;
        const float y = corner.y + 2.5f * board::kSquare;
        auto& screen = MakePanel(scene, std::string(match::LowerName(c)) + "WinScreen", {x, y, 250, 120},
                                 palette::kPanel, nullptr, kWinLayer);
        screen.appearance.stroke = ColourOf(c);
        screen.appearance.strokeWidth = 6;
        screen.appearance.text = words::Say("WINNER!");
        screen.appearance.textSize = 44;
        screen.appearance.bold = true;
        // The border keeps the plain colour; the lettering is darkened towards a contrast of 4.6
        // with the panel, because a light colour such as yellow would be hard to read there.
        screen.appearance.textColor = engine::DarkenedToContrast(ColourOf(c), palette::kPanel, 4.6);
        gm.of(c).winScreen = &screen;
    }
}

// Fill colours of the two buttons, passed as a pair so that each question decides which answer
// stands out.
struct Answers {
    engine::Color yes, no;
};
// Playing on is the way forward; leaving a match under way loses it, so there staying is.
constexpr Answers kGoOn{palette::kConfirm, palette::kButton};
constexpr Answers kStay{palette::kWarning, palette::kConfirm};

// A full-screen question with a yes and a no button, authored hidden; `warning`, when given,
// stands under the question.
engine::GameObject& MakeQuestion(engine::Scene& scene, const std::string& name, const std::string& question,
                                 const std::string& warning, const std::string& yes, const std::string& no,
                                 Answers colours, std::function<void()> onYes, std::function<void()> onNo) {
    // The shade covers the canvas and is the parent of everything else in the question, so
    // switching it on or off does so for the whole question.
    auto& shade = MakePanel(scene, name, {kCentreX, palette::kCanvasHeight / 2, palette::kCanvasWidth,
                                          palette::kCanvasHeight},
                            palette::kShade, nullptr, kDialogLayer);
    shade.appearance.cornerRadius = 0;
    MakePanel(scene, name + "Dialog", {kCentreX, 640, 560, 340}, palette::kPanel, &shade, kDialogLayer + 1);
    // Without a warning the question sits at 570; with one it moves up 25 to 545 and makes room
    // for the warning at 605.
    const float questionY = warning.empty() ? 570 : 545;
    MakeLabel(scene, name + "Question", {kCentreX, questionY, 500, 80}, question, 38, palette::kText, &shade,
              kDialogLayer + 2);
    if (!warning.empty())
        MakeLabel(scene, name + "Warning", {kCentreX, 605, 500, 44}, warning, 28,
                  engine::DarkenedToContrast(palette::kWarning, palette::kPanel, 4.6), &shade, kDialogLayer + 2);
    // Buttons 220 wide stand 130 either side of the centre, which leaves 40 between them. Both
    // handlers are moved from, so neither parameter may be used again after its button is made.
    MakeButton(scene, name + "YesButton", {kCentreX - 130, 710, 220, 90}, yes, colours.yes, &shade, kDialogLayer + 2)
        .AddListener(std::move(onYes));
    MakeButton(scene, name + "NoButton", {kCentreX + 130, 710, 220, 90}, no, colours.no, &shade, kDialogLayer + 2)
        .AddListener(std::move(onNo));
    shade.SetActive(false);
    return shade;
}

void MakeCoins(engine::Scene& scene, GameManager& gm) {
    auto& coinIcon = MakeObject(scene, "coinIcon", {kCentreX - 60, 44, 40, 40});
    coinIcon.appearance.shape = engine::Shape::Circle;
    coinIcon.appearance.fill = palette::kButton;
    coinIcon.appearance.stroke = palette::kPanelEdge;
    coinIcon.appearance.strokeWidth = 2;
    gm.coinText = &MakeLabel(scene, "coinText", {kCentreX + 20, 44, 140, 50}, "0", 36, palette::kLightText);
    gm.nameText = &MakeLabel(scene, "nameText", {kCentreX, 92, 300, 36}, "", 28, palette::kLightText);
    gm.clickAdButton = &MakeButton(scene, "clickAdButton", {kCentreX, 158, 190, 88}, "WATCH", palette::kButton);
    gm.clickAdButton->gameObject().appearance.textSize = 28;
    gm.earnCoinText =
        &MakeLabel(scene, "earnCoinText", {kCentreX, 222, 300, 30}, "Watch a video: +10 coins", 22,
                   palette::kLightText)
             .gameObject();

    // Takes the same spot as earnCoinText, so the two would overlap if both showed; this one
    // starts hidden.
    gm.adCountdownText =
        &MakeLabel(scene, "adCountdownText", {kCentreX, 222, 300, 30}, "", 22, palette::kLightText);
    gm.adCountdownText->gameObject().SetActive(false);

    auto& arrow = MakeObject(scene, "withdrawarrow", {kCentreX, 944, 36, 28});
    arrow.appearance.shape = engine::Shape::Triangle;
    arrow.appearance.variant = 2;
    arrow.appearance.fill = palette::kButton;
    gm.withdrawarrow = &arrow;
    auto& withdraw = MakeButton(scene, "withdrawbtn", {kCentreX, 1012, 220, 88}, "WITHDRAW", palette::kButtonSecondary);
    withdraw.AddListener([&gm] { gm.WithdrawMethod(); });
    gm.withdrawbtn = &withdraw.gameObject();
    gm.withdrawbtn->appearance.textSize = 24;
    gm.withdrawtext =
        &MakeLabel(scene, "withdrawtext", {kCentreX, 1080, 300, 36}, "Cash out from 10000 coins", 22,
                   palette::kLightText)
             .gameObject();

    // The text and button are children of the dialog and are hidden with it. The 10000 in its
    // wording and the one in withdrawtext are separate literals, so change them together.
    auto& dialog = MakePanel(scene, "withdrawDialog", {kCentreX, 640, 560, 300}, palette::kPanel, nullptr,
                             kDialogLayer);
    dialog.appearance.stroke = palette::kPanelEdge;
    dialog.appearance.strokeWidth = 4;
    MakeLabel(scene, "withdrawDialogText", {kCentreX, 590, 500, 80}, "You need 10000 coins to withdraw", 30,
              palette::kText, &dialog, kDialogLayer + 1);
    MakeButton(scene, "withdrawOkButton", {kCentreX, 700, 200, 88}, "OK", palette::kConfirm, &dialog,
               kDialogLayer + 1)
        .AddListener([&gm] { gm.okWithdrawMethod(); });
    dialog.SetActive(false);
    gm.withdrawDialog = &dialog;
}
}  // namespace

void AuthorScreens(engine::Scene& scene, GameManager& gm) {
    MakeWinScreens(scene, gm);
    MakeCoins(scene, gm);
    // The warning selects the raised layout in MakeQuestion, and kStay gives NO the confirm
    // colour. The other question passes an empty warning and so gets no warning label.
    gm.ConfirmScreen = &MakeQuestion(
        scene, "ConfirmScreen", "Leave the match?", "This match will be lost.", "YES", "NO", kStay,
        [&gm] { gm.yesMethod(); }, [&gm] { gm.noMethod(); });
    gm.MatchCompletedScreen = &MakeQuestion(
        scene, "MatchCompletedScreen", "Play again?", "", "YES", "NO", kGoOn, [&gm] { gm.yesGameCompleted(); },
        [&gm] { gm.noGameCompleted(); });
}

}  // namespace authoring::match_scene
