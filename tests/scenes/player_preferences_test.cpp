/*
 * Saves, damages and reloads the player's choices in a real file, then checks the values, the log
 * and what became of the file. Bad content has three outcomes: a file whose sound or names cannot
 * be read is moved aside whole with a warning, a bad strength or only-token switch quietly reads
 * as its default, and a bad language or digits value is logged as an error while the file stays in
 * place. A test that loads several texts in turn shares one directory and one log between them, so
 * it empties the log before each load it judges. Name cleaning is tested separately, as text in
 * and text out.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/log.h"
#include "scenes/player_preferences.h"
#include "support/temp_dir.h"

namespace {

using scenes::CleanName;
using scenes::PlayerPreferences;

class PlayerPreferencesTest : public ::testing::Test {
protected:
    PlayerPreferencesTest() { log_.SetEcho(false); }
    std::filesystem::path File() const { return PlayerPreferences::FileIn(dir_.path()); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // following Load. Binary mode keeps the bytes exact for the comparison with the file moved
    // aside.
    void Write(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }
    // Finds damaged files by the start of their name, because what follows "player.json.damaged-"
    // is not fixed here. An empty result means that nothing was moved aside.
    std::vector<std::filesystem::path> Aside() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().starts_with("player.json.damaged-")) found.push_back(entry.path());
        return found;
    }

    testing_support::TempDir dir_;
    engine::Log log_;
};

TEST_F(PlayerPreferencesTest, WhatIsSavedComesBackAndNoFileMeansTheDefaults) {
    const auto none = PlayerPreferences::Load(File(), log_);
    EXPECT_TRUE(none.soundOn);
    EXPECT_EQ(none.NameOf(1), "Player 1");
    EXPECT_EQ(none.NameOf(4), "Player 4");

    PlayerPreferences prefs;
    prefs.soundOn = false;
    // Seat 2 is left empty on purpose: the empty text itself is saved and loaded, and NameOf alone
    // turns it into "Player 2". NameOf counts seats from 1 while the array counts from 0, so
    // NameOf(3) is names[2], "Rahim".
    prefs.names = {"Ayesha", "", "Rahim", "Nusrat"};
    ASSERT_TRUE(prefs.Save(File(), log_));
    const auto loaded = PlayerPreferences::Load(File(), log_);
    EXPECT_FALSE(loaded.soundOn);
    EXPECT_EQ(loaded.names, prefs.names);
    EXPECT_EQ(loaded.NameOf(2), "Player 2");
    EXPECT_EQ(loaded.NameOf(3), "Rahim");
    EXPECT_TRUE(Aside().empty());
    // Masks the mode down to the one bit that matters: other users of the machine must not be able
    // to write the file.
    EXPECT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::others_write,
              std::filesystem::perms::none);
}

TEST_F(PlayerPreferencesTest, ADamagedFileIsMovedAsideWithAWarningAndNeverTrusted) {
    // Each text is paired with a word the warning must contain, so the log names the actual
    // problem. The last one holds a valid "soundOn": false next to a bad name, yet sound must load
    // as on: nothing is taken from a damaged file, not even its good parts.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"soundOn\": fal", "syntax"},
        {"[true]", "not an object"},
        {"{\"soundOn\": \"off\"}", "soundOn"},
        {"{\"names\": [\"a\", \"b\"]}", "four names"},
        {"{\"names\": [\"a\", 2, \"c\", \"d\"], \"soundOn\": false}", "not a text"},
    };
    for (const auto& [text, problem] : cases) {
        Write(text);
        // Drops the lines logged so far, so that the count of one below belongs to this load.
        log_.TakeNew();
        const auto prefs = PlayerPreferences::Load(File(), log_);
        EXPECT_TRUE(prefs.soundOn) << text;
        EXPECT_EQ(prefs.names, (std::array<std::string, 4>{})) << text;
        EXPECT_FALSE(std::filesystem::exists(File())) << text;
        const auto aside = Aside();
        ASSERT_EQ(aside.size(), 1u) << text;
        std::ifstream in(aside[0]);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "kept as it was";
        const auto lines = log_.TakeNew();
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].level, engine::Log::Level::Warning);
        EXPECT_NE(lines[0].text.find("damaged"), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find(problem), std::string::npos) << lines[0].text;
        // Without this the next case would find two files set aside and fail its count of one.
        std::filesystem::remove(aside[0]);
    }
}

TEST_F(PlayerPreferencesTest, TheStrengthAndTheOnlyTokenSwitchComeBackAndABrokenValueReadsAsTheDefault) {
    PlayerPreferences prefs;
    EXPECT_EQ(prefs.computerStrength, rules::Strength::Easy);
    EXPECT_FALSE(prefs.moveOnlyToken);
    prefs.computerStrength = rules::Strength::Hard;
    prefs.moveOnlyToken = true;
    ASSERT_TRUE(prefs.Save(File(), log_));
    const auto loaded = PlayerPreferences::Load(File(), log_);
    EXPECT_EQ(loaded.computerStrength, rules::Strength::Hard);
    EXPECT_TRUE(loaded.moveOnlyToken);

    // In turn: the wrong letter case and a text for a switch, a number and a null, an array, and
    // both keys absent. "hard" is not accepted for "Hard", so the spelling in the file is exact.
    const char* broken[] = {
        R"({"names": ["Ayesha", "", "", ""], "computerStrength": "hard", "moveOnlyToken": "yes"})",
        R"({"names": ["Ayesha", "", "", ""], "computerStrength": 1, "moveOnlyToken": null})",
        R"({"names": ["Ayesha", "", "", ""], "computerStrength": ["Hard"]})",
        R"({"names": ["Ayesha", "", "", ""]})",
    };
    for (const char* text : broken) {
        Write(text);
        log_.TakeNew();
        const auto read = PlayerPreferences::Load(File(), log_);
        EXPECT_EQ(read.computerStrength, rules::Strength::Easy) << text;
        EXPECT_FALSE(read.moveOnlyToken) << text;
        EXPECT_EQ(read.names[0], "Ayesha") << "the rest of the file is kept: " << text;
        EXPECT_TRUE(Aside().empty()) << text;
        // Silence is part of the rule here, unlike for a bad language or digits value, which must
        // log one error.
        EXPECT_TRUE(log_.TakeNew().empty()) << text;
    }
}

TEST_F(PlayerPreferencesTest, TheLanguageAndDigitsComeBackAnOldFileReadsAsEnglishAndABadValueIsToldAndLosesNothing) {
    PlayerPreferences prefs;
    prefs.language = words::Language::Bangla;
    prefs.digits = words::Digits::Bengali;
    prefs.names = {"Ayesha", "", "", ""};
    ASSERT_TRUE(prefs.Save(File(), log_));
    const auto loaded = PlayerPreferences::Load(File(), log_);
    EXPECT_EQ(loaded.language, words::Language::Bangla);
    EXPECT_EQ(loaded.digits, words::Digits::Bengali);

    // A file written before the choice existed.
    Write(R"({"soundOn": false, "names": ["Ayesha", "", "", ""], "computerStrength": "Hard"})");
    log_.TakeNew();
    const auto old = PlayerPreferences::Load(File(), log_);
    EXPECT_EQ(old.language, words::Language::English);
    EXPECT_EQ(old.digits, words::Digits::Western);
    EXPECT_TRUE(log_.TakeNew().empty());

    // Each text has exactly one bad value, paired with the words that must quote it in the log.
    // Sound off and strength Hard differ from the defaults, so finding them after the load proves
    // that the rest of the file was read.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"soundOn": false, "names": ["Ayesha", "", "", ""], "computerStrength": "Hard", "language": "fr"})",
         "\"language\" is \"fr\""},
        {R"({"soundOn": false, "names": ["Ayesha", "", "", ""], "computerStrength": "Hard", "language": 7})",
         "\"language\" is 7"},
        {R"({"soundOn": false, "names": ["Ayesha", "", "", ""], "computerStrength": "Hard", "language": "bn",)"
         R"( "digits": "roman"})",
         "\"digits\" is \"roman\""},
    };
    for (const auto& [text, told] : bad) {
        Write(text);
        log_.TakeNew();
        const auto read = PlayerPreferences::Load(File(), log_);
        EXPECT_FALSE(read.soundOn) << text;
        EXPECT_EQ(read.names[0], "Ayesha") << "the rest of the file is kept: " << text;
        EXPECT_EQ(read.computerStrength, rules::Strength::Hard) << text;
        // Holds for all three texts: the first two have no digits, and "roman" in the third falls
        // back to Western.
        EXPECT_EQ(read.digits, words::Digits::Western) << text;
        EXPECT_TRUE(Aside().empty()) << text;
        EXPECT_TRUE(std::filesystem::exists(File())) << text;
        const auto lines = log_.TakeNew();
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].level, engine::Log::Level::Error);
        EXPECT_NE(lines[0].text.find(told), std::string::npos) << lines[0].text;
    }
    // The third text pairs the valid language "bn" with the bad digits "roman", so each of the two
    // keys is judged by itself.
    Write(bad[2].first);
    EXPECT_EQ(PlayerPreferences::Load(File(), log_).language, words::Language::Bangla)
        << "a good value beside a bad one stands";
}

TEST_F(PlayerPreferencesTest, AFileThatCannotBeWrittenSaysSoInTheLog) {
    std::filesystem::create_directories(File());  // a directory where the file should be
    log_.TakeNew();
    EXPECT_FALSE(PlayerPreferences{}.Save(File(), log_));
    const auto lines = log_.TakeNew();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::Log::Level::Error);
    EXPECT_NE(lines[0].text.find("player preferences"), std::string::npos);
}

TEST(CleanNameTest, KeepsPrintableTextTrimmedToSixteenCharacters) {
    // The limit counts code points: the Bengali name is kept up to 4 + 1 + 5 + 1 + 5 = 16, vowel
    // signs included. Spaces are trimmed after the cut as well: "fifteen chars" is 13 characters,
    // so the three spaces after it fill the 16 and are then removed, while two spaces and an x
    // make exactly 16 and stay. The text with a zero byte is given its length, 10, because a plain
    // literal would end at that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"Ayesha", "Ayesha"},
        {"   Rahim  ", "Rahim"},
        {"", ""},
        {"    ", ""},
        {"Tab\there\nnewline", "Tabherenewline"},
        {"Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnop"},
        {"রহিম রহমান আহমেদ চৌধুরী", "রহিম রহমান আহমেদ"},  // characters, not bytes
        {"bad\xff\xfe utf8\xc3", "bad utf8"},
        {"over\xc0\xafong", "overong"},
        {"\xed\xa0\x80surrogate", "surrogate"},
        {"emoji 😀 ok", "emoji 😀 ok"},
        {"fifteen chars  x", "fifteen chars  x"},
        {"fifteen chars   trailing", "fifteen chars"},
        {std::string("nul\0inside", 10), "nulinside"},
        {"c1\u0085\u009fgone", "c1gone"},
        {"\u202Eevil\u202C txt", "evil txt"},  // an override would turn the corner round
        {"iso\u2066late\u2069d \u202A\u202B\u202D", "isolated"},
        {"mark\u200Fkept", "mark\u200Fkept"},  // a right-to-left mark reorders nothing around it
    };
    for (const auto& [typed, kept] : cases) EXPECT_EQ(CleanName(typed), kept) << typed;
}

}  // namespace
