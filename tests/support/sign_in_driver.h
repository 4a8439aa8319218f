#pragma once

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/online_commands.h"
#include "app/script_runner.h"

namespace testing_support {

// The whole app on the sign-in screen against a real service ("embedded" or a server's URL):
// text goes in as a person types it, taps as a person's, and the scripted mode's queries
// read back what the screen holds.
class SignInDriver {
public:
    SignInDriver(const std::filesystem::path& dataDir, const std::string& databaseUrl)
        : app_(Settings(dataDir, databaseUrl)), runner_(app_.engine(), out_) {
        app_.engine().log().SetEcho(false);
        app::AddOnlineCommands(runner_, app_.engine(), app_.online());
        app_.Begin();
        Run("tap onlineButton\nwait 0.1\n");
    }

    // Runs script lines; throws when a line is wrong. Answers what they printed.
    std::string Run(const std::string& lines) {
        out_.str("");
        std::istringstream in(lines);
        std::ostringstream errors;
        if (runner_.Run(in, errors) != 0) throw std::runtime_error(errors.str());
        return out_.str();
    }
    // Typing of any bytes, newlines included, into the field of that name.
    void Type(const std::string& field, const std::string& text) {
        app_.engine().TypeText(text, runner_.FindObject(field).GetComponent<engine::InputField>());
        runner_.RunInputFrame();
    }
    void Register(const std::string& name, const std::string& email, const std::string& password) {
        Run("tap RegisterOptionButton\n");
        Type("usernameRegisterField", name);
        Type("emailRegisterField", email);
        Type("passwordRegisterField", password);
        Run("tap RegisterButton\nwait 0.3\n");
    }
    void SignIn(const std::string& email, const std::string& password) {
        if (State()["registeroption"] == true) Run("tap LoginOptionButton\n");
        Type("emailLoginField", email);
        Type("passwordLoginField", password);
        Run("tap LoginButton\nwait 0.3\n");
    }
    nlohmann::json State() { return nlohmann::json::parse(Run("state\n")); }
    // The signed-in player's own record, read with their rights.
    nlohmann::json OwnRecord() {
        const auto user = app_.online().CurrentUser();
        if (!user) return nullptr;
        auto read = app_.online().GetValue({"Users", user->id});
        Run("wait 0.1\n");
        return read->completed() ? nlohmann::json::parse(read->result()) : nlohmann::json("unread");
    }
    app::App& app() { return app_; }

private:
    static app::AppSettings Settings(const std::filesystem::path& dataDir, const std::string& databaseUrl) {
        app::AppSettings s;
        s.engine.dataDir = dataDir;
        s.engine.network = true;
        s.headless = true;
        s.databaseUrl = databaseUrl;
        return s;
    }

    app::App app_;
    std::ostringstream out_;
    app::ScriptRunner runner_;
};

}  // namespace testing_support
