/*
 * Builds the sign-in screen: two account panels, one for signing in and one for registering, laid
 * over each other in the same place. MakeAccountPanel gives both the same frame, heading and
 * warning label, while a callback adds the fields and buttons that differ. The LoginScript
 * component is the scene's controller; buttons call its methods, and it holds pointers to the
 * fields, labels and panels. It is created before the panels because the callbacks write into it.
 */
#include "server/core/display_name.h"
#include "online/login_script.h"
#include "scene_registry.h"
#include "from_scenes.h"
#include "scenes/palette.h"

namespace authoring {

namespace {

// What the caller needs from a finished panel. Both pointers refer to objects made in the scene;
// the struct owns neither.
struct PanelFields {
    engine::GameObject* panel;
    engine::Label* warning;
};

// A panel with a heading, its fields and main button (created by `addFields` from `top`
// down; it returns where the button stands) and the warning label under them.
template <class AddFields>
PanelFields MakeAccountPanel(engine::Scene& scene, const std::string& name, const std::string& heading,
                             const std::string& prefix, AddFields addFields) {
    using namespace palette;
    // Centred at 700 and 860 high, the panel runs from 270 to 1130, which bounds the heights a
    // callback can use.
    auto& panel = MakePanel(scene, name, {360, 700, 640, 860}, kPanel, nullptr, 1);
    panel.appearance.stroke = kPanelEdge;
    panel.appearance.strokeWidth = 3;
    MakeLabel(scene, prefix + "Heading", {360, 340, 560, 70}, heading, 48, kText, &panel, 2).gameObject().appearance.bold =
        true;
    // The callback runs here, before this function returns, so it may capture the caller's locals
    // by reference. It returns the main button's centre: signing in gives 440 + 240 = 680, which
    // puts the warning at 780; registering gives 790 and 890.
    const float afterFields = addFields(panel, 440.0f);
    auto& warning = MakeLabel(scene, "warning" + prefix + "Text", {360, afterFields + 100, 580, 50}, "", 28, kWarning,
                              &panel, 2);
    return {&panel, &warning};
}

}  // namespace

// services.onlineClient is dereferenced for the script, so it must be set.
void AuthorLoginScene(engine::Scene& scene, const SceneServices& services) {
    using namespace palette;
    using engine::KeyboardKind;
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    MakeLabel(scene, "Title", {360, 150, 640, 110}, "LUDO", 90, kYellow).gameObject().appearance.bold = true;

    auto& script = scene.CreateObject("LoginScript").AddComponent<online::LoginScript>(*services.onlineClient);
    scene.SetController(&script);

    // Gives the fields of both panels one column and size, on layer 2 so that they lie above the
    // panel on layer 1. It returns a reference because the script keeps the field's address.
    auto field = [&](const std::string& name, float y, KeyboardKind kind, const std::string& hint,
                     engine::GameObject& panel) -> engine::InputField& {
        return MakeInputField(scene, name, {360, y, 560, 80}, kind, hint, &panel, 2);
    };

    // Fields stand at 440 and 550, the main button at 680. The secondary buttons go down to 966
    // and 1070, which leaves room between for the warning and the two confirmations.
    auto login = MakeAccountPanel(scene, "loginoption", "Sign in", "Login", [&](engine::GameObject& panel, float top) {
        script.emailLoginField = &field("emailLoginField", top, KeyboardKind::Email, "E-mail", panel);
        script.passwordLoginField = &field("passwordLoginField", top + 110, KeyboardKind::Password, "Password", panel);
        auto& signIn = MakeButton(scene, "LoginButton", {360, top + 240, 400, 100}, "Sign in", kButton, &panel, 2);
        signIn.AddListener([&script] { script.LoginButton(); });
        auto& toRegister = MakeButton(scene, "RegisterOptionButton", {360, top + 526, 480, 88}, "Create an account",
                                      kButtonSecondary, &panel, 2);
        toRegister.gameObject().appearance.textColor = kLightText;
        toRegister.gameObject().appearance.textSize = 28;
        toRegister.AddListener([&script] { script.RegisterOption(); });
        auto& offline = MakeButton(scene, "PlayOfflineButton", {360, top + 630, 480, 88}, "Play offline",
                                   kButtonSecondary, &panel, 2);
        offline.gameObject().appearance.textColor = kLightText;
        offline.gameObject().appearance.textSize = 28;
        offline.AddListener([&script] { script.PlayOffline(); });
        return top + 240;
    });
    // The panel and warning addresses are known only once MakeAccountPanel has returned, so they
    // are stored here and not in the callback.
    script.loginoption = login.panel;
    script.warningLoginText = login.warning;
    script.confirmLoginText = &MakeLabel(scene, "confirmLoginText", {360, 835, 580, 50}, "", 28, kConfirm, login.panel, 2);
    // A registration ends on the sign-in panel: its confirmation is shown there.
    script.confirmRegisterText =
        &MakeLabel(scene, "confirmRegisterText", {360, 885, 580, 50}, "", 28, kConfirm, login.panel, 2);

    // Three fields at 440, 550 and 660 push the main button to 790; the way back stands at 1060,
    // below the rule text at 952.
    auto reg = MakeAccountPanel(scene, "registeroption", "Create an account", "Register",
                                [&](engine::GameObject& panel, float top) {
                                    script.usernameRegisterField =
                                        &field("usernameRegisterField", top, KeyboardKind::Plain, "User name", panel);
                                    script.emailRegisterField = &field("emailRegisterField", top + 110,
                                                                       KeyboardKind::Email, "E-mail", panel);
                                    script.passwordRegisterField = &field("passwordRegisterField", top + 220,
                                                                          KeyboardKind::Password, "Password", panel);
                                    auto& create = MakeButton(scene, "RegisterButton", {360, top + 350, 400, 100},
                                                              "Register", kButton, &panel, 2);
                                    create.AddListener([&script] { script.RegisterButton(); });
                                    auto& back = MakeButton(scene, "LoginOptionButton", {360, top + 620, 480, 88},
                                                            "Back to sign in", kButtonSecondary, &panel, 2);
                                    back.gameObject().appearance.textColor = kLightText;
                                    back.gameObject().appearance.textSize = 28;
                                    back.AddListener([&script] { script.LoginOption(); });
                                    return top + 350;
                                });
    script.registeroption = reg.panel;
    script.warningRegisterText = reg.warning;
    script.registerRuleText =
        &MakeLabel(scene, "registerRuleText", {360, 952, 580, 64}, "", 22, kText, reg.panel, 2);
    // As many characters as the service takes in a name, counted the same way.
    script.usernameRegisterField->maxLength = ludo::service::kMaxNameCharacters;
    // The two panels cover the same area, so one of them has to be inactive from the start.
    reg.panel->SetActive(false);
    // Each field is tied to the warning label of its own panel, which needs both panels finished
    // first.
    for (auto* f : {script.emailLoginField, script.passwordLoginField}) f->cutNotice = login.warning;
    for (auto* f : {script.usernameRegisterField, script.emailRegisterField, script.passwordRegisterField})
        f->cutNotice = reg.warning;
}

}  // namespace authoring
