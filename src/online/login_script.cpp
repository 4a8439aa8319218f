/*
 * Runs sign-in and registration as routines that wait on the account service and write their
 * outcome to the panel's labels. Awake starts a dependency check, and auth stays null until a
 * check reports the service available; Ready tests that pointer before either routine uses the
 * service. A successful sign-in loads the main scene, while a successful registration returns to
 * the sign-in panel and leaves the player to sign in. Label texts go through words::Say, but the
 * failure and rule functions return plain English.
 */
#include "login_script.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "await_operation.h"
#include "server/core/display_name.h"
#include "records.h"
#include "words/language.h"

namespace online {

namespace {
constexpr const char* kNotReady = "Not connected to the service yet, try again";
constexpr const char* kAskingAgain = "Not connected to the service yet, asking it again...";
}  // namespace

template <class T>
bool LoginScript::Failed(const online_client::Pending<T>& task) {
    // Works for an operation with any result type; the caller chooses what the player sees, as
    // only the log gets the service's message.
    if (!task.failed()) return false;
    engine().log().Warning("Failed to register task with " + task.errorMessage());
    return true;
}

std::string LoginScript::LoginFailureText(int code) {
    // The numbers are the service's error codes; one without a case gets the general text.
    switch (code) {
        case 11: return "Invalid Email";
        case 12: return "Wrong Password";
        case 14: return "Account does not exist";
        case 37: return "Missing Email";
        case 38: return "Missing Password";
        default: return "Login Failed!";
    }
}

std::string LoginScript::RegisterFailureText(int code) {
    switch (code) {
        case 8: return "Email Already In Use";
        case 23: return "Weak Password";
        case 37: return "Missing Email";
        case 38: return "Missing Password";
        default: return "Register Failed!";
    }
}

std::string LoginScript::RegisterRuleText(const std::string& warning) {
    // Matches the English text that RegisterFailureText returns, so rewording a warning there
    // without changing it here loses its rule line.
    if (warning == "Weak Password") return "A password needs at least 8 characters.";
    if (warning == "Register Failed!")
        return "An account needs a valid e-mail address and a password of at least 8 characters.";
    return {};
}

void LoginScript::WarnRegister(const std::string& warning) {
    // The warning is translated only for display; the rule is looked up with the untranslated
    // text. A warning without a rule blanks the second line, so an earlier rule does not linger.
    warningRegisterText->text = words::Say(warning);
    if (registerRuleText) registerRuleText->text = words::Say(RegisterRuleText(warning));
}

void LoginScript::Awake() {
    // The client was built for the configured database URL; the database root is the empty path.
    reference = {};
    CheckService(nullptr);
}

void LoginScript::CheckService(engine::Label* warning) {
    // Each label is listed once, and is listed even when a check is already running, so that the
    // running check's answer reaches it too.
    if (warning && std::find(toldOfCheck_.begin(), toldOfCheck_.end(), warning) == toldOfCheck_.end())
        toldOfCheck_.push_back(warning);
    if (checking_) return;
    checking_ = true;
    scene().Await(client_.CheckDependencies(), [this](const online_client::Pending<int>& result) {
        checking_ = false;
        // Zero means available. A check that did not complete leaves its error code here instead
        // of a result.
        dependencyStatus = result.completed() ? result.result() : result.errorCode();
        const bool available = dependencyStatus == 0;
        // The list is emptied as it is read, so the next check starts with no labels. A label is
        // changed only if it still shows the asking-again text, which keeps a newer message from
        // being overwritten.
        for (engine::Label* told : std::exchange(toldOfCheck_, {}))
            if (told->text == words::Say(kAskingAgain)) told->text = available ? "" : words::Say(kNotReady);
        if (available) {
            engine().log().Info("Setting up the authentication client");
            // From here on Ready lets the routines through, and it asks for no further check.
            auth = &client_;
        } else {
            const std::string& reason = result.failed() ? result.errorMessage() : std::string();
            engine().log().Error("Could not resolve all account service dependencies: " +
                                 std::to_string(dependencyStatus) + (reason.empty() ? "" : " (" + reason + ")"));
        }
    });
}

void LoginScript::RegisterOption() {
    loginoption->SetActive(false);
    registeroption->SetActive(true);
}

void LoginScript::LoginOption() {
    registeroption->SetActive(false);
    loginoption->SetActive(true);
}

void LoginScript::LoginButton() {
    StartRoutine("Login", Login(emailLoginField->text, passwordLoginField->text));
}

void LoginScript::RegisterButton() {
    StartRoutine("Register",
                 Register(emailRegisterField->text, passwordRegisterField->text, usernameRegisterField->text));
}

// Returns false even though it has just asked again: the routine ends, and the player has to press
// the button once more after the service answers.
bool LoginScript::Ready(engine::Label* warning) {
    if (auth) return true;
    // The text must be set before the check starts, because the answer replaces only a label that
    // shows exactly this text.
    warning->text = words::Say(kAskingAgain);
    CheckService(warning);
    return false;
}

void LoginScript::PlayOffline() { engine().LoadScene("MainScene"); }

// The texts are taken by value, so the routine keeps what was typed at the press even if the
// fields change while it waits.
engine::Routine LoginScript::Login(std::string _email, std::string _password) {
    if (!Ready(warningLoginText)) co_return;
    auto LoginTask = auth->SignIn(_email, _password);
    // LoginTask stays a local across the wait because HasEnded watches it through a plain pointer.
    co_await engine::WaitUntil(HasEnded(LoginTask));
    if (Failed(*LoginTask)) {
        warningLoginText->text = words::Say(LoginFailureText(LoginTask->errorCode()));
        co_return;
    }
    User = LoginTask->result();
    engine().log().Info("User signed in successfully: " + User->displayName + " (" + User->email + ")");
    warningLoginText->text = "";
    confirmLoginText->text = words::Say("Logged In");
    engine().LoadScene("MainScene");
}

engine::Routine LoginScript::Register(std::string _email, std::string _password, std::string _username) {
    // Clears the rule left by an earlier attempt, since the warnings set directly below have no
    // rule line of their own.
    if (registerRuleText) registerRuleText->text = "";
    // The name is checked before the service is asked for anything, so a refused name leaves no
    // account behind.
    if (_username.empty()) {
        warningRegisterText->text = words::Say("Missing Username");
        co_return;
    }
    // Refused before an account is made for it: the service would refuse it as a display name.
    if (const auto problem = ludo::service::NameProblem(_username); !problem.empty()) {
        engine().log().Warning("The user name cannot be used: " + problem);
        warningRegisterText->text = words::Say("Username Set Failed!");
        co_return;
    }
    if (!Ready(warningRegisterText)) co_return;
    auto RegisterTask = auth->CreateAccount(_email, _password);
    co_await engine::WaitUntil(HasEnded(RegisterTask));
    if (Failed(*RegisterTask)) {
        WarnRegister(RegisterFailureText(RegisterTask->errorCode()));
        co_return;
    }
    // The account exists from this point, whatever happens to the display name, and its id names
    // the record written at the end.
    User = RegisterTask->result();
    auto ProfileTask = auth->UpdateDisplayName(*User, _username);
    co_await engine::WaitUntil(HasEnded(ProfileTask));
    if (Failed(*ProfileTask)) {
        // The registration panel stays open here, with the account already made.
        warningRegisterText->text = words::Say("Username Set Failed!");
    } else {
        warningRegisterText->text = "";
        registeroption->SetActive(false);
        loginoption->SetActive(true);
        confirmRegisterText->text = words::Say("Registration Successfull");
    }
    // Stored also when the display name could not be set: the record keeps the typed name.
    writeNewUser(_username, _email, User->id);
}

void LoginScript::writeNewUser(std::string name, std::string email, std::string userid) {
    // The record copies userid because the same string is moved into the path below; moving it
    // here would leave the path without the id.
    const online::User record(std::move(name), std::move(email), userid);
    // A copy of the root is extended, so reference itself stays the root for later writes. The
    // record lands at Users, then the user's id.
    auto path = reference;
    path.push_back("Users");
    path.push_back(std::move(userid));
    client_.SetRawJson(path, ToJson(record));
}

void LoginScript::WriteState(nlohmann::json& out) const {
    out["dependencyStatus"] = dependencyStatus;
    out["auth"] = auth != nullptr;
    out["User"] = User ? nlohmann::json(User->id) : nlohmann::json(nullptr);
    // Components are bound from outside and may be null; an unbound one is written as empty text.
    // The password fields are left out of the state.
    auto text = [](const auto* component) { return component ? component->text : std::string(); };
    out["emailLoginField"] = text(emailLoginField);
    out["warningLoginText"] = text(warningLoginText);
    out["confirmLoginText"] = text(confirmLoginText);
    out["usernameRegisterField"] = text(usernameRegisterField);
    out["emailRegisterField"] = text(emailRegisterField);
    out["warningRegisterText"] = text(warningRegisterText);
    out["confirmRegisterText"] = text(confirmRegisterText);
    out["loginoption"] = loginoption && loginoption->activeSelf();
    out["registeroption"] = registeroption && registeroption->activeSelf();
}

}  // namespace online
