#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/online_client/online_client.h"

namespace online {

using online_client::OnlineClient;
using online_client::PendingPtr;
using online_client::UserProfile;

// The sign-in screen: a sign-in panel and a registration panel against the account service.
class LoginScript : public engine::Component {
public:
    explicit LoginScript(OnlineClient& client) : client_(client) {}

    void Awake() override;
    void WriteState(nlohmann::json& out) const override;

    void RegisterOption();
    // The registration panel's way back: hides `registeroption`, shows `loginoption`.
    void LoginOption();
    void LoginButton();
    // The sign-in screen's way out: the main menu, to play offline.
    void PlayOffline();
    void RegisterButton();
    void writeNewUser(std::string name, std::string email, std::string userid);

    // Bound when the scene is authored.
    engine::GameObject* loginoption = nullptr;
    engine::GameObject* registeroption = nullptr;
    engine::InputField* emailLoginField = nullptr;
    engine::InputField* passwordLoginField = nullptr;
    engine::Label* warningLoginText = nullptr;
    engine::Label* confirmLoginText = nullptr;
    engine::InputField* usernameRegisterField = nullptr;
    engine::InputField* emailRegisterField = nullptr;
    engine::InputField* passwordRegisterField = nullptr;
    engine::Label* warningRegisterText = nullptr;
    engine::Label* confirmRegisterText = nullptr;
    // Under a refused registration's warning: the rule the account breaks, in plain words.
    engine::Label* registerRuleText = nullptr;

    // -1 until the dependency check has answered. The client hands its answer to the main
    // thread, so these need no lock.
    int dependencyStatus = -1;
    OnlineClient* auth = nullptr;
    std::optional<UserProfile> User;

    // The texts shown for a failed sign-in and registration, by service error code.
    static std::string LoginFailureText(int code);
    static std::string RegisterFailureText(int code);
    // The second line under a registration warning: the rule behind it, empty for the others.
    static std::string RegisterRuleText(const std::string& warning);

private:
    engine::Routine Login(std::string _email, std::string _password);
    engine::Routine Register(std::string _email, std::string _password, std::string _username);
    // When the service has not reported available, says so on the panel and asks it again.
    bool Ready(engine::Label* warning);
    // Asks the service whether it can be used; `warning` (may be null) is told the outcome.
    void CheckService(engine::Label* warning);
    // Logs a failed operation's warning; true when it failed.
    template <class T>
    bool Failed(const online_client::Pending<T>& task);
    // Sets the registration warning and the rule line that goes with it.
    void WarnRegister(const std::string& warning);

    OnlineClient& client_;
    bool checking_ = false;
    std::vector<engine::Label*> toldOfCheck_;  // the panels' warnings that wait on the check
    // The database root the record writes descend from.
    online_client::PathSegments reference;
};

}  // namespace online
