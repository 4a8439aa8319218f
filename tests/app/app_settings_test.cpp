/*
 * Runs argument lists through ParseSettings and checks the settings, error or help text that comes
 * back. Values come in three layers: built-in defaults, then a JSON settings file, then the
 * command line on top. The first two tests work in a temporary data directory, where they also
 * write the settings files they need. Refused input puts a message in `error`; accepted input
 * leaves it empty.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_settings.h"
#include "support/temp_dir.h"

namespace {

using app::ParseSettings;

TEST(SettingsTest, DefaultsThenTheFileThenTheFlags) {
    testing_support::TempDir dir;
    auto defaults = ParseSettings({"--data-dir", dir.path().string()});
    ASSERT_EQ(defaults.error, "");
    EXPECT_EQ(defaults.settings.databaseUrl, "embedded");
    EXPECT_EQ(defaults.settings.adPlacement, "rewardedVideo");
    EXPECT_FALSE(defaults.settings.engine.network.has_value());
    EXPECT_EQ(defaults.settings.adSeconds, 15);

    // The file is found by its name in the data directory, without a --settings flag. The stream
    // is a temporary, so it is flushed and closed at the end of this statement, before the parser
    // reads the file.
    std::ofstream(dir.path() / "settings.json")
        << R"({"databaseUrl": "http://127.0.0.1:8080", "adGameId": "g1", "network": "off", "adSeconds": 5})";
    auto fromFile = ParseSettings({"--data-dir", dir.path().string()});
    ASSERT_EQ(fromFile.error, "");
    EXPECT_EQ(fromFile.settings.databaseUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(fromFile.settings.adGameId, "g1");
    // `network` is an optional, and an unset one does not equal false, so this passes only when
    // "off" was read.
    EXPECT_EQ(fromFile.settings.engine.network, false);
    EXPECT_EQ(fromFile.settings.adSeconds, 5);

    // settings.json is still there, so these values show the flags winning: 30 seconds beats the
    // file's 5.
    auto flags = ParseSettings({"--data-dir", dir.path().string(), "--database-url", "embedded", "--network", "on",
                                "--ad-placement", "bonus", "--ad-seconds", "30", "--headless", "--script", "-"});
    ASSERT_EQ(flags.error, "");
    EXPECT_EQ(flags.settings.databaseUrl, "embedded");
    EXPECT_EQ(flags.settings.engine.network, true);
    EXPECT_EQ(flags.settings.adPlacement, "bonus");
    EXPECT_EQ(flags.settings.adSeconds, 30);
    EXPECT_TRUE(flags.settings.headless);
    EXPECT_EQ(flags.settings.script, std::filesystem::path("-"));
}

TEST(SettingsTest, BadInputIsRefusedWithAMessageThatSaysWhat) {
    testing_support::TempDir dir;
    const auto file = (dir.path() / "s.json").string();
    const struct {
        const char* content;  // nullptr: no file
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {nullptr, {"--bogus"}, "--bogus"},
        {nullptr, {"--database-url"}, "--database-url"},
        {nullptr, {"--script"}, "--script"},
        {nullptr, {"--network", "maybe"}, "on, off or auto"},
        {nullptr, {"--settings", file}, "cannot read"},
        {"{not json", {"--settings", file}, "not valid JSON"},
        {"[1]", {"--settings", file}, "JSON object"},
        {R"({"databaseUrl": 5})", {"--settings", file}, "must be a text"},
        {R"({"colour": "red"})", {"--settings", file}, "unknown setting"},
        {R"({"adPlacement": ""})", {"--settings", file}, "must not be empty"},
        {nullptr, {"--ad-seconds", "0"}, "from 1 to 3600"},
        {nullptr, {"--ad-seconds", "1.5"}, "from 1 to 3600"},
        {R"({"adSeconds": -3})", {"--settings", file}, "from 1 to 3600"},
        {R"({"adSeconds": "ten"})", {"--settings", file}, "from 1 to 3600"},
    };
    for (const auto& c : cases) {
        // The cases share one path, so a file left by the case before must not reach a case that
        // wants none.
        std::filesystem::remove(file);
        if (c.content) std::ofstream(file) << c.content;
        auto args = c.args;
        // Inserted in front so that a lone "--database-url" stays last and has no value after it.
        args.insert(args.begin(), {"--data-dir", dir.path().string()});
        const auto result = ParseSettings(args);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
}

TEST(SettingsTest, HelpListsEveryFlag) {
    const auto result = ParseSettings({"--help"});
    EXPECT_TRUE(result.helpRequested);
    for (const char* flag : {"--headless", "--script", "--data-dir", "--settings", "--database-url", "--ad-game-id",
                             "--ad-placement", "--network"})
        EXPECT_NE(result.help.find(flag), std::string::npos) << flag;
}

}  // namespace
