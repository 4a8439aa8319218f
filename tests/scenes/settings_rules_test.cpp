/*
 * Drives the whole app by script through the settings and rules screens, starting from the offline
 * menu. A choice is checked in up to three places that must agree: the text on its button or
 * field, the scene's reported state, and the JSON file on disk. Where the next start matters, a
 * second app is opened on the same directory while the first still runs. The last fixture plays a
 * real match up to the leave question, to show that reading the rules there does not disturb the
 * game.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "scenes/player_preferences.h"
#include "words/language.h"
#include "support/app_fixture.h"

namespace {

using testing_support::AppTest;

class SettingsAndRulesTest : public AppTest {
protected:
    void SetUp() override {
        Begin();
        Script("tap offlineButton\n");
        ASSERT_EQ(SceneName(), "MainScene");
    }
    // Reads the file afresh at each call, so it shows what has been written by that moment. A
    // missing file gives a null value, and text that does not parse gives a discarded value
    // instead of an exception from the parser.
    nlohmann::json KeptOnDisk() {
        std::ifstream in(scenes::PlayerPreferences::FileIn(dir_.path()));
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
    // Seats count from 1 in the field names, while the saved array counts from 0: seat 2 is
    // names[1].
    std::string FieldText(int seat) { return Show("playerName" + std::to_string(seat) + "Field")["text"]; }
};

// Each screen's two ways back: its own button and the Back key.
struct WayBack {
    // Goes into the name of the generated test and nowhere else; the scene field is what the test
    // compares.
    const char* screen;
    const char* opener;
    const char* scene;
    const char* script;
};
// GoogleTest finds this by the argument's type and uses it to describe the parameter in its
// output, instead of dumping the raw bytes of four pointers.
void PrintTo(const WayBack& w, std::ostream* os) { *os << w.scene << " by " << w.script; }

// The base is an ordinary fixture, so the parameter has to come in through WithParamInterface.
class WayBackTest : public SettingsAndRulesTest, public ::testing::WithParamInterface<WayBack> {};

TEST_P(WayBackTest, TheScreenOpensFromTheMenuAndGoesBackToIt) {
    const auto& w = GetParam();
    // The sounds are asked for once before the tap, so that the list compared below holds the
    // opener's click alone.
    Script("sounds\ntap " + std::string(w.opener) + "\n");
    EXPECT_EQ(SceneName(), w.scene);
    EXPECT_EQ(Json("sounds"), nlohmann::json({"buttonAudioSource"}));
    Script(std::string(w.script) + "\n");
    EXPECT_EQ(SceneName(), "MainScene");
    // Back on one of these screens must lead to the menu and not close the app.
    EXPECT_FALSE(engine().quitRequested());
}

INSTANTIATE_TEST_SUITE_P(Screens, WayBackTest,
                         ::testing::Values(WayBack{"settings", "SettingsButton", "SettingsScene", "back"},
                                           WayBack{"settings", "SettingsButton", "SettingsScene",
                                                   "tap settingsBackButton"},
                                           WayBack{"rules", "RulesButton", "RulesScene", "back"},
                                           WayBack{"rules", "RulesButton", "RulesScene", "tap rulesPageBackButton"}),
                         [](const auto& info) {
                             // Test names may hold letters and digits but no spaces, so the script
                             // itself cannot be used. The results read like settingsByTheBackKey
                             // and rulesByItsButton, and must differ from one another.
                             return std::string(info.param.screen) +
                                    (std::string(info.param.script) == "back" ? "ByTheBackKey" : "ByItsButton");
                         });

TEST_F(SettingsAndRulesTest, TypedNamesAreKeptCleanedAndShownWhenTheScreenOpensAgain) {
    // The first name has spaces around it and the third is 26 letters long, so one visit covers
    // trimming and the cut to 16. Fields 2 and 4 are left alone and must be saved as empty texts,
    // which keeps each name at its own seat.
    Script("tap SettingsButton\ntype playerName1Field    Ayesha  \ntype playerName3Field Abcdefghijklmnopqrstuvwxyz\n"
           "back\n");
    EXPECT_EQ(KeptOnDisk()["names"], nlohmann::json({"Ayesha", "", "Abcdefghijklmnop", ""}));
    Script("tap SettingsButton\n");
    EXPECT_EQ(FieldText(1), "Ayesha");
    EXPECT_EQ(FieldText(2), "");
    EXPECT_EQ(FieldText(3), "Abcdefghijklmnop");
    EXPECT_EQ(State()["names"], KeptOnDisk()["names"]);
    // With no text after the field's name, typing empties the field.
    Script("type playerName1Field\ntap settingsBackButton\n");
    EXPECT_EQ(KeptOnDisk()["names"][0], "") << "an emptied name goes back to the default";
}

TEST_F(SettingsAndRulesTest, ANameIsHeldToSixteenCharactersWhileTypedAndTheCutIsSaid) {
    Script("tap SettingsButton\n");
    EXPECT_EQ(Show("namesCutText")["text"], "");
    struct Case {
        const char* typed;
        const char* held;
        bool cut;
    };
    // The order matters: "Rahim", with 5 characters, has to come last, because the checks after
    // the loop expect the notice to be gone and this name to be the one saved for seat 2.
    const Case cases[] = {
        {"Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnop", true},
        {"Abcdefghijklmnop", "Abcdefghijklmnop", false},           // exactly the limit: nothing cut
        {"আয়েশা আফরোজা বেগম",
         "আয়েশা আফরোজা বে", true},  // code points, not bytes
        {"Rahim", "Rahim", false},
    };
    for (const auto& c : cases) {
        Script(std::string("type playerName2Field ") + c.typed + "\n");
        EXPECT_EQ(FieldText(2), c.held) << c.typed;
        // The notice is checked here just for names that were cut. The name of exactly 16 follows
        // a cut one, and the notice is not required to vanish while a name still stands at the
        // limit.
        if (c.cut) {
            EXPECT_EQ(Show("namesCutText")["text"], "Text cut to 16 characters") << c.typed;
        }
    }
    EXPECT_EQ(Show("namesCutText")["text"], "") << "the notice goes once no name stands at the limit";
    Script("type playerName4Field Abcdefghijklmnopqrstuvwxyz\nback\n");
    EXPECT_EQ(KeptOnDisk()["names"], nlohmann::json({"", "Rahim", "", "Abcdefghijklmnop"})) << "kept as shown";
}

TEST_F(SettingsAndRulesTest, ANameWithControlOrTextDirectionCharactersSaysTheyAreLeftOut) {
    Script("tap SettingsButton\n");
    // The usual hint is read from the screen first, so the test can check that it returns without
    // depending on its wording.
    const std::string hint = Json("show namesHint")["text"];
    Script("type playerName2Field Ra\u202Ehim\n");
    EXPECT_EQ(Json("show namesHint")["text"],
              "A name cannot hold control or text-direction characters: they are left out.");
    Script("type playerName2Field Rahim\n");
    EXPECT_EQ(Json("show namesHint")["text"], hint) << "the hint comes back once the name is clean";
    // This time the characters stand around the name and the screen is left at once: the saved
    // name must be the bare "Nusrat".
    Script("type playerName4Field \u2066Nusrat\u2069\nback\n");
    EXPECT_EQ(KeptOnDisk()["names"], nlohmann::json({"", "Rahim", "", "Nusrat"}));
}

TEST_F(SettingsAndRulesTest, NamesTypedBeforeQuittingAreKept) {
    // There is no way back in this script: quitting straight from the screen has to save the names
    // too.
    Script("tap SettingsButton\ntype playerName2Field Rahim\nquit\n");
    EXPECT_EQ(KeptOnDisk()["names"][1], "Rahim");
}

TEST_F(SettingsAndRulesTest, TheSoundSwitchIsKeptAndTheEngineFollowsItFromTheNextStartToo) {
    Script("tap SettingsButton\nsounds\n");
    EXPECT_EQ(Show("soundButton")["text"], "Sound: On");
    EXPECT_TRUE(State()["soundOn"]);
    Script("tap soundButton\n");
    EXPECT_EQ(Show("soundButton")["text"], "Sound: Off");
    EXPECT_FALSE(State()["soundOn"]);
    EXPECT_FALSE(engine().soundOn());
    EXPECT_EQ(KeptOnDisk()["soundOn"], false);
    // The tap that turns the sound off still makes its own click, so the click has to be played
    // before the switch takes effect.
    EXPECT_EQ(Json("sounds"), nlohmann::json({"buttonAudioSource"})) << "the click is heard before the sound goes";
    {
        // Stands for the next start: it has the same directory and nothing else from the first
        // app, so silence here must come from the file. The block ends it before the first app
        // turns the sound on again.
        app::App again(AppSettings(dir_.path()));
        again.engine().log().SetEcho(false);
        EXPECT_FALSE(again.engine().soundOn());
    }
    Script("tap soundButton\n");
    EXPECT_TRUE(engine().soundOn());
    EXPECT_EQ(KeptOnDisk()["soundOn"], true);
}

TEST_F(SettingsAndRulesTest, TheComputersStrengthAndTheOnlyTokenSwitchAreShownKeptAndReadBack) {
    Script("tap SettingsButton\n");
    EXPECT_EQ(State()["computerStrength"], "Easy") << "the default";
    EXPECT_EQ(Show("computerStrengthButton")["text"], "Computer: Easy");
    EXPECT_EQ(Show("moveOnlyTokenButton")["text"], "Auto-move: Off");
    // Two taps must give two clicks in the list, one for each button.
    Script("sounds\ntap computerStrengthButton\ntap moveOnlyTokenButton\n");
    EXPECT_EQ(Json("sounds"), nlohmann::json({"buttonAudioSource", "buttonAudioSource"}));
    EXPECT_EQ(State()["computerStrength"], "Hard");
    EXPECT_EQ(Show("computerStrengthButton")["text"], "Computer: Hard");
    EXPECT_EQ(Show("moveOnlyTokenButton")["text"], "Auto-move: On");
    EXPECT_EQ(KeptOnDisk()["computerStrength"], "Hard");
    EXPECT_EQ(KeptOnDisk()["moveOnlyToken"], true);
    Script("back\ntap SettingsButton\n");
    EXPECT_EQ(State()["computerStrength"], "Hard") << "read back when the screen opens again";
    EXPECT_EQ(Show("moveOnlyTokenButton")["text"], "Auto-move: On");
    // The strength has two values here, so a second tap leads from Hard back to Easy, and the file
    // must follow this way as well.
    Script("tap computerStrengthButton\n");
    EXPECT_EQ(State()["computerStrength"], "Easy");
    EXPECT_EQ(KeptOnDisk()["computerStrength"], "Easy");
    EXPECT_EQ(KeptOnDisk()["soundOn"], true) << "the rest of the file is kept";
}

// The language is the process's choice: each test goes back to English.
class LanguageSettingTest : public SettingsAndRulesTest {
protected:
    // Done in the destructor, so it also happens when a test stops early at a failed ASSERT.
    // Otherwise later tests in the same process would find Bangla texts where they expect English
    // ones.
    ~LanguageSettingTest() override { words::Choose(words::Language::English, words::Digits::Western); }
};

TEST_F(LanguageSettingTest, BanglaIsChosenKeptAndShownOnEveryScreenWithItsDigitsAndEnglishComesBackAsItWas) {
    Script("tap SettingsButton\ntype playerName1Field Ayesha\n");
    EXPECT_EQ(State()["language"], "en") << "the default";
    EXPECT_EQ(State()["digits"], "western");
    EXPECT_EQ(Show("languageButton")["text"], "English");
    EXPECT_FALSE(Show("digitsButton")["visible"]) << "digits are a choice of Bangla's";

    Script("sounds\ntap languageButton\n");
    EXPECT_EQ(Json("sounds"), nlohmann::json({"buttonAudioSource"}));
    EXPECT_EQ(SceneName(), "SettingsScene");
    EXPECT_EQ(State()["language"], "bn");
    EXPECT_EQ(KeptOnDisk()["language"], "bn");
    EXPECT_EQ(KeptOnDisk()["names"][0], "Ayesha") << "what was typed is kept over the change";
    EXPECT_EQ(FieldText(1), "Ayesha");
    EXPECT_EQ(Show("settingsTitle")["text"], "সেটিংস");
    EXPECT_EQ(Show("soundButton")["text"], "শব্দ: চালু");
    EXPECT_EQ(Show("computerStrengthButton")["text"], "কম্পিউটার: সহজ");
    EXPECT_EQ(Show("languageButton")["text"], "বাংলা");
    // Choosing Bangla changes the words but not the digits: the caption keeps a Western 2 until
    // the digits button is tapped.
    EXPECT_EQ(Show("playerName2Caption")["text"], "খেলোয়াড় 2");
    EXPECT_TRUE(Show("digitsButton")["visible"]);

    Script("tap digitsButton\n");
    EXPECT_EQ(State()["digits"], "bengali");
    EXPECT_EQ(KeptOnDisk()["digits"], "bengali");
    EXPECT_EQ(Show("playerName2Caption")["text"], "খেলোয়াড় ২");
    EXPECT_EQ(Show("digitsButton")["text"], "১২৩");
    Script("back\n");
    EXPECT_EQ(Show("TwoPlayersButton")["text"], "২ জন খেলোয়াড়");
    EXPECT_EQ(Show("ComputerPlayerButton")["text"], "কম্পিউটারের সাথে");
    {
        app::App again(AppSettings(dir_.path()));
        again.engine().log().SetEcho(false);
        EXPECT_EQ(words::ChosenLanguage(), words::Language::Bangla) << "the next start speaks Bangla";
    }

    // Seat 1 has the typed name and seat 2 has none, so the banner shows a name inside a Bangla
    // sentence and the green tag shows the translated default with its Bengali digit.
    Script("tap FourPlayersButton\nwait 0.5\n");
    EXPECT_EQ(Show("turnBanner")["text"], "Ayesha-এর পালা");
    EXPECT_EQ(Show("greenNameTag")["text"], "খেলোয়াড় ২");
    EXPECT_EQ(Show("diceRoll")["text"], "চালুন");
    EXPECT_EQ(Show("redPlayer1")["text"], "১") << "the tokens' numbers too";

    // Back in a match asks before leaving, so the script has to answer Yes to reach the menu and
    // its settings button.
    Script("back\ntap ConfirmScreenYesButton\nwait 0.2\ntap SettingsButton\ntap languageButton\n");
    EXPECT_EQ(State()["language"], "en");
    // The choice of Bengali digits is remembered but has no effect in English: the caption below
    // reads "Player 2" and the menu "2 Players".
    EXPECT_EQ(State()["digits"], "bengali") << "the digits wait for Bangla";
    EXPECT_EQ(Show("settingsTitle")["text"], "Settings");
    EXPECT_EQ(Show("soundButton")["text"], "Sound: On");
    EXPECT_EQ(Show("playerName2Caption")["text"], "Player 2");
    EXPECT_FALSE(Show("digitsButton")["visible"]);
    Script("back\n");
    EXPECT_EQ(Show("TwoPlayersButton")["text"], "2 Players");
}

// SetUp ends in the main menu, so this is the menu's state: the strength is reported by the
// settings screen, not here.
TEST_F(SettingsAndRulesTest, OtherScenesStateHasNoStrength) {
    EXPECT_FALSE(State().contains("computerStrength"));
}

class MatchRulesTest : public SettingsAndRulesTest {
protected:
    // A match under way: red's first token out and walking.
    void SetUp() override {
        // Has to come first: it starts the app and brings it to the menu that holds
        // FourPlayersButton.
        SettingsAndRulesTest::SetUp();
        // The dice are fixed as 6 and then 3. The six brings red's token out and gives red another
        // roll, and the three sets it walking. Back comes 0.1 seconds after that tap, so the leave
        // question opens while the token is still on its way.
        Script("tap FourPlayersButton\ndice 6 3\ntap diceRollButton\nwait 1\ntap redPlayer1Button\nwait 0.3\n"
               "tap diceRollButton\nwait 1\ntap redPlayer1Button\nwait 0.1\nback\nwait 0.1\n");
        ASSERT_TRUE(Show("ConfirmScreen")["visible"]);
    }
};

TEST_F(MatchRulesTest, TheRulesOpenOverTheLeaveQuestionAndBackReturnsToItWithTheMatchGoingOn) {
    // Both ways back are tried in the same match, so the question must survive the first visit to
    // the rules and open them a second time.
    for (const char* wayBack : {"back", "tap rulesPanelBackButton"}) {
        Script("tap ConfirmScreenRulesButton\n");
        EXPECT_TRUE(Show("rulesPanel")["visible"]);
        // The rules are a panel over the board here, not the separate RulesScene of the menu;
        // changing the scene would abandon the match.
        EXPECT_EQ(SceneName(), "Ludo");
        Script(std::string(wayBack) + "\nwait 0.1\n");
        EXPECT_FALSE(Show("rulesPanel")["visible"]) << wayBack;
        EXPECT_TRUE(Show("ConfirmScreen")["visible"]) << wayBack;
        EXPECT_EQ(SceneName(), "Ludo") << wayBack;
    }
    // The second of waiting passes with the question still open, and the walk must reach its end
    // behind it before No is tapped.
    Script("wait 1\ntap ConfirmScreenNoButton\n");
    const auto state = State();
    // The token came out on step 1 and walked 3, which makes 4. A three gives no further roll, so
    // the turn has passed to green.
    EXPECT_EQ(state["redPlayer1Steps"], 4) << "the walk behind the rules finished";
    EXPECT_EQ(state["playerTurn"], "GREEN");
    EXPECT_FALSE(Show("ConfirmScreen")["visible"]);
}

}  // namespace
