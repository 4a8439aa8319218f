/*
 * Lays out the screen where a player asks for coins to be paid out and ties it to one
 * WithdrawScript. Three frames share the same place: a chooser, and a panel each for bKash and
 * PayPal built by the same helper. The helper writes the objects it makes straight into the
 * script's own pointers, while button presses travel the other way, through listeners that call
 * the script. The script is therefore created before any of them.
 */
#include <functional>

#include "match/match_journal.h"
#include "online/withdraw_script.h"
#include "scene_registry.h"
#include "from_scenes.h"
#include "scenes/palette.h"
#include "words/language.h"

namespace authoring {

namespace {

// Centre of the 560-high frames, which so span 540 to 1100: below the method buttons, which end at
// 440 + 48 = 488, and above the back hint, which begins at 1180.
constexpr float kPanelY = 820;

// Where the screen's script keeps one method's objects.
struct MethodBinding {
    // References to the script's pointers, not copies: assigning through them in MakeMethodPanel
    // fills in the script itself. Three of them are labels, so a mix-up in their order would still
    // compile.
    engine::GameObject*& panel;
    engine::Label*& coins;
    engine::InputField*& field;
    engine::Label*& confirm;
    engine::Label*& warning;
};

// Shared by the chooser and both method panels, so they match in place, size and edge and one can
// stand in for another.
engine::GameObject& MakeMethodFrame(engine::Scene& scene, const std::string& name) {
    using namespace palette;
    auto& panel = MakePanel(scene, name, {360, kPanelY, 640, 560}, kPanel, nullptr, 1);
    panel.appearance.stroke = kPanelEdge;
    panel.appearance.strokeWidth = 3;
    return panel;
}

// The names of one method's objects, as the screen's script and scripts know them.
struct MethodNames {
    const char* panel;
    const char* method;
    const char* coins;
    const char* field;
    const char* submit;
    const char* confirm;
    const char* warning;
};

// One method's panel: the coins it pays out, where to, the submit button and its outcome.
void MakeMethodPanel(engine::Scene& scene, const MethodNames& names, const MethodBinding& bind,
                     engine::KeyboardKind kind, const std::string& hint, std::function<void()> onSubmit) {
    using namespace palette;
    auto& panel = MakeMethodFrame(scene, names.panel);
    // The frame's upper edge, 820 - 280 = 540. The rows are placed down from it, so the heading's
    // centre falls at 600.
    const float top = kPanelY - 280;
    const std::string panelName = names.panel;
    MakeLabel(scene, panelName + "Heading", {360, top + 60, 560, 60}, words::Say("Payout by {}", {names.method}), 42,
              kText, &panel, 2)
        .gameObject()
        .appearance.bold = true;
    MakeLabel(scene, panelName + "CoinCaption", {290, top + 130, 300, 50}, "Coins to withdraw:", 30, kText, &panel, 2);
    auto& coins = MakeLabel(scene, names.coins, {520, top + 130, 180, 50}, "", 34, kConfirm, &panel, 2);
    coins.gameObject().appearance.bold = true;
    auto& field = MakeInputField(scene, names.field, {360, top + 220, 560, 80}, kind, hint, &panel, 2);
    MakeButton(scene, names.submit, {360, top + 340, 420, 100}, "Request payout", kButton, &panel, 2)
        .AddListener(std::move(onSubmit));
    auto& confirm = MakeLabel(scene, names.confirm, {360, top + 440, 580, 50}, "", 32, kConfirm, &panel, 2);
    confirm.gameObject().appearance.bold = true;
    auto& warning = MakeLabel(scene, names.warning, {360, top + 500, 600, 50}, "", 22, kWarning, &panel, 2);
    // Both method panels start hidden, which leaves the chooser as the one frame in view. The
    // panel's children are hidden with it.
    panel.SetActive(false);
    bind.panel = &panel;
    bind.coins = &coins;
    bind.field = &field;
    bind.confirm = &confirm;
    bind.warning = &warning;
}

}  // namespace

void AuthorWithdrawScene(engine::Scene& scene, const SceneServices& services) {
    using namespace palette;
    using engine::KeyboardKind;
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    MakeLabel(scene, "Title", {360, 130, 640, 100}, "Withdraw", 70, kYellow).gameObject().appearance.bold = true;

    auto& script = scene.CreateObject("WithdrawScript").AddComponent<online::WithdrawScript>(services.onlineClient);
    scene.SetController(&script);
    // Captures the journal handle itself, as services is just a reference to the caller's object.
    // With no journal, or nothing saved in it, the callback requests no resume; otherwise the
    // saved match is moved into the request.
    script.beforeBack = [journal = services.journal] {
        if (!journal) return;
        if (auto kept = journal->Saved()) journal->RequestResume(std::move(*kept));
    };

    MakeLabel(scene, "coinCaption", {360, 230, 600, 44}, "Your coins", 30, kLightText);
    auto& coinIcon = MakeObject(scene, "coinIcon", {250, 300, 48, 48});
    coinIcon.appearance.shape = engine::Shape::Circle;
    coinIcon.appearance.fill = kButton;
    coinIcon.appearance.stroke = kPanelEdge;
    coinIcon.appearance.strokeWidth = 2;
    script.coin = &MakeLabel(scene, "coin", {380, 300, 220, 70}, "0", 56, kLightText);
    script.coin->gameObject().appearance.bold = true;

    // The method buttons stand above the panels, so either method can be chosen at any time.
    MakeButton(scene, "selectBkashButton", {200, 440, 280, 96}, "bKash", kRed)
        .AddListener([&script] { script.selectBkash(); });
    MakeButton(scene, "selectPaypalButton", {520, 440, 280, 96}, "PayPal", kButtonSecondary)
        .AddListener([&script] { script.selectPaypal(); });

    auto& choose = MakeMethodFrame(scene, "WithdrawOption");
    MakeLabel(scene, "WithdrawOptionHeading", {360, kPanelY - 160, 560, 60}, "Choose a payout method", 38, kText,
              &choose, 2)
        .gameObject()
        .appearance.bold = true;
    MakeLabel(scene, "WithdrawOptionBkash", {360, kPanelY - 40, 580, 50}, "bKash: to your mobile wallet number", 28,
              kText, &choose, 2);
    MakeLabel(scene, "WithdrawOptionPaypal", {360, kPanelY + 30, 580, 50}, "PayPal: to your PayPal e-mail", 28, kText,
              &choose, 2);
    MakeLabel(scene, "WithdrawOptionWhole", {360, kPanelY + 130, 580, 50}, "Your whole coin count is paid out", 24,
              kText, &choose, 2);
    script.WithdrawOption = &choose;

    // Both brace lists go by position, the names in the order of MethodNames and the pointers in
    // that of MethodBinding, so a member added or moved there has to be followed here and in the
    // PayPal call.
    MakeMethodPanel(scene,
                    {"BkashOption", "bKash", "coinBkash", "bkashNumber", "BkashSubmitButton", "bkashConfirm",
                     "bkashWarning"},
                    {script.BkashOption, script.coinBkash, script.bkashNumber, script.bkashConfirm, script.bkashWarning},
                    KeyboardKind::Phone, "bKash number, e.g. 01712345678", [&script] { script.BkashSubmitButton(); });
    MakeMethodPanel(scene,
                    {"PaypalOption", "PayPal", "coinPaypal", "paypalEmail", "PaypalSubmitButton", "paypalConfirm",
                     "paypalWarning"},
                    {script.PaypalOption, script.coinPaypal, script.paypalEmail, script.paypalConfirm,
                     script.paypalWarning},
                    KeyboardKind::Email, "PayPal e-mail address", [&script] { script.PaypalSubmitButton(); });

    MakeLabel(scene, "backHint", {360, 1200, 640, 40}, "Back returns to the match", 26, kLightText);
}

}  // namespace authoring
