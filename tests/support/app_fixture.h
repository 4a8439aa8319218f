/*
 * Lets a test drive the app with script lines and read the answers as text or JSON. The
 * constructor registers the online and ad commands but does not begin the app; a test calls Begin
 * itself.
 */
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/ad_commands.h"
#include "app/app.h"
#include "app/online_commands.h"
#include "app/script_runner.h"
#include "engine_fixture.h"

namespace testing_support {

// The whole app on the virtual clock, driven as the scripted mode drives it.
class AppTest : public ::testing::Test {
protected:
    AppTest() : app_(AppSettings(dir_.path())), runner_(app_.engine(), out_) {
        app_.engine().log().SetEcho(false);
        app_.engine().network().Override(true);
        app::AddOnlineCommands(runner_, app_.engine(), app_.online());
        app::AddAdCommands(runner_, app_.ads());
    }

    static app::AppSettings AppSettings(const std::filesystem::path& dir) {
        app::AppSettings s;
        s.engine = TestSettings(dir);
        s.headless = true;
        return s;
    }

    void Begin() { app_.Begin(); }

    // Runs script lines; returns what they printed.
    std::string Script(const std::string& lines) {
        // The stream is shared by all calls, so clearing it leaves only this script's output.
        out_.str("");
        std::istringstream in(lines);
        std::ostringstream errors;
        const int status = runner_.Run(in, errors);
        // A failed script marks the test as failed but still returns what was printed.
        EXPECT_EQ(status, 0) << errors.str();
        return out_.str();
    }
    // The line must print exactly one JSON document, otherwise the parse throws.
    nlohmann::json Json(const std::string& line) { return nlohmann::json::parse(Script(line)); }
    nlohmann::json State() { return Json("state"); }
    nlohmann::json Show(const std::string& name) { return Json("show " + name); }
    std::string SceneName() { return State()["scene"]; }
    engine::Engine& engine() { return app_.engine(); }

    // Declared first because the app's settings need its path; it is also destroyed last, after
    // the app.
    TempDir dir_;
    app::App app_;
    std::ostringstream out_;
    app::ScriptRunner runner_;
};

}  // namespace testing_support
