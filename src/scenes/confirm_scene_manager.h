#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace scenes {

// The start screen: online or offline play.
class ConfirmSceneManager : public engine::Component {
public:
    // Who the authentication client reports as signed in; bound when the scene is authored.
    using CurrentUser = std::function<std::optional<std::string>()>;
    explicit ConfirmSceneManager(CurrentUser currentUser) : currentUser_(std::move(currentUser)) {}

    void Start() override;
    void Update() override;
    bool IdleWithoutInput() const override { return true; }  // Update answers the Back key only
    void WriteState(nlohmann::json& out) const override;

    void offlineMode();
    void onlineMode();
    void okButton();

    engine::GameObject* onlineButton = nullptr;
    engine::GameObject* offlineButton = nullptr;
    engine::GameObject* noInternet = nullptr;
    // The user id signed in when the screen started, if any.
    std::optional<std::string> User;

private:
    CurrentUser currentUser_;
};

}  // namespace scenes
