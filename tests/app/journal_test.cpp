// The match journal: its text, what the main menu offers, and continuing a match from it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "app/journal_script.h"
#include "match/journal_format.h"
#include "support/ludo_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using match::JournalEntry;
using Kind = match::JournalEntry::Kind;

// The real binary on a script, in a data directory that the calls of one test share.
class JournalTest : public testing::Test {
protected:
    testing_support::LudoOutcome Run(const std::string& script) {
        return testing_support::RunLudo(LUDO_BINARY, data(), script);
    }
    fs::path data() const { return dir_.path() / "data"; }
    fs::path journalFile() const { return data() / "match-journal.txt"; }
    std::string Read(const fs::path& path) const {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The lines of an output that are `state` lines of the match.
    static std::vector<std::string> MatchStates(const std::string& out) {
        std::vector<std::string> states;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"scene\":\"Ludo\"") != std::string::npos) states.push_back(line);
        return states;
    }

    testing_support::TempDir dir_;
};

// Against the computer: yellow comes out and walks; the computer's turn takes the last tap's
// die, and the match settles on yellow's turn within the script's last wait.
const std::string kComputerMatch = R"(tap offlineButton
tap ComputerPlayerButton
dice 6 4 6 5 2 3
tap diceRollButton
wait 1
tap yellowPlayer1Button
wait 0.5
tap diceRollButton
wait 1
tap yellowPlayer1Button
wait 1.4
tap diceRollButton
wait 1
tap yellowPlayer1Button
)";

TEST(JournalFormatTest, AJournalReadsBackAsItWasWritten) {
    const match::Journal journal{5, {{Kind::Tap, 2, 0, "diceRollButton"}, {Kind::Roll, 11, 6, {}},
                                     {Kind::Tap, 40, 0, "yellowPlayer1Button"}}};
    const std::string text = match::FormatJournal(journal);
    EXPECT_EQ(text, "ludo match journal 1\nmode 5\ntap 2 diceRollButton\nroll 11 6\ntap 40 yellowPlayer1Button\n");
    std::string error;
    const auto back = match::ParseJournal(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->mode, 5);
    ASSERT_EQ(back->entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(back->entries[i].SameInput(journal.entries[i]));
        EXPECT_EQ(back->entries[i].frame, journal.entries[i].frame);
    }
}

TEST(JournalFormatTest, TheComputersStrengthAndTheOnlyTokenSwitchAreKeptOnlyWhenNotTheDefaults) {
    const match::Journal plain{5, {{Kind::Roll, 11, 6, {}}}};
    EXPECT_EQ(match::FormatJournal(plain), "ludo match journal 1\nmode 5\nroll 11 6\n");
    const match::Journal hard{5, {{Kind::Roll, 11, 6, {}}}, rules::Strength::Hard, true};
    const std::string text = match::FormatJournal(hard);
    EXPECT_EQ(text, "ludo match journal 1\nmode 5\ncomputer Hard\nmove-only-token on\nroll 11 6\n");
    std::string error;
    const auto back = match::ParseJournal(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->computer, rules::Strength::Hard);
    EXPECT_TRUE(back->moveOnlyToken);
    ASSERT_EQ(back->entries.size(), 1u);
    const auto easy = match::ParseJournal("ludo match journal 1\nmode 2\ncomputer Easy\nmove-only-token off\n", error);
    ASSERT_TRUE(easy) << error;
    EXPECT_EQ(easy->computer, rules::Strength::Easy);
    EXPECT_FALSE(easy->moveOnlyToken);
}

TEST(JournalFormatTest, ADamagedJournalIsNeverTaken) {
    const std::string head = "ludo match journal 1\nmode 2\n";
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"", "whole line"},
        {"ludo match journal 1\nmode 2", "whole line"},  // cut off in the middle of a write
        {head + "tap 5 diceRollButton", "whole line"},
        {"ludo match journal 2\nmode 2\n", "line 1: not a match journal"},
        {"ludo match journal 1\n", "names no mode"},
        {"ludo match journal 1\nmode 6\n", "line 2: a mode from 2 to 5"},
        {"ludo match journal 1\ntap 1 x\n", "line 2: a mode"},
        {head + "roll 3 7\n", "line 3: a die shows 1 to 6"},
        {head + "roll 3 0\n", "line 3: a die shows 1 to 6"},
        {head + "roll 9 3\ntap 4 diceRollButton\n", "line 4: frames must not go back"},
        {head + "roll -1 3\n", "line 3: frames must not go back"},
        {head + "tap x diceRollButton\n", "line 3: not \"roll|tap FRAME"},
        {head + "tap 3\n", "line 3: not \"roll|tap FRAME"},
        {head + "tap 3 a b\n", "line 3: not \"roll|tap FRAME"},
        {head + "tap 3 a\x01z\n", "line 3: not an object's name"},
        {head + "move 3 6\n", "line 3: unknown entry \"move\""},
        {head + "computer hard\n", "line 3: the computer is Easy or Hard"},
        {head + "move-only-token yes\n", "line 3: move-only-token is on or off"},
        {head + "roll 3 6\ncomputer Hard\n", "line 4: not \"roll|tap FRAME"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(match::ParseJournal(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(JournalFormatTest, AsAScriptItEntersTheMatchRigsTheRollsAndTapsInEachFrame) {
    const match::Journal journal{3, {{Kind::Tap, 2, 0, "diceRollButton"}, {Kind::Roll, 11, 6, {}},
                                     {Kind::Tap, 40, 0, "greenPlayer1Button"}, {Kind::Roll, 60, 2, {}}}};
    EXPECT_EQ(app::JournalAsScript(journal),
              "# A match from its journal; replay it with: ludo --headless --script FILE\n"
              "tap offlineButton\ntap ThreePlayersButton\ndice 6 2\n"
              "frame 2\ntap diceRollButton\nframe 40\ntap greenPlayer1Button\nframe 61\nwait 5\n");
}

TEST_F(JournalTest, AContinuedMatchStandsAsItStoodWithItsCoinsAndNothingReplayedIsHeard) {
    // Coins live in the store and are taken from it as it is; the journal replays no credit.
    fs::create_directories(data());
    std::ofstream(data() / "preferences.json") << R"({"coin": 120})";
    const auto played = Run(kComputerMatch + "wait 6\nstate\n");
    ASSERT_EQ(played.status, 0) << played.out;
    ASSERT_TRUE(fs::exists(journalFile()));  // the script's end is a quit: the match is unfinished

    const auto continued = Run("tap offlineButton\nsounds\nshow MenuCaption\ntap continueButton\nstate\nsounds\nlog\n");
    ASSERT_EQ(continued.status, 0) << continued.out;
    std::vector<std::string> lines;
    std::istringstream in(continued.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 5u) << continued.out;
    EXPECT_EQ(lines[0], R"(["buttonAudioSource"])");
    EXPECT_NE(lines[1].find(R"("active":false)"), std::string::npos) << lines[1];  // Continue stands in its place
    const auto before = MatchStates(played.out);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(lines[2], before[0]);
    EXPECT_NE(lines[2].find(R"("coin":120)"), std::string::npos);
    // Only Continue's own click: the replayed rolls and walks play nothing.
    EXPECT_EQ(lines[3], R"(["buttonAudioSource"])");
    EXPECT_NE(continued.out.find("[info] The match goes on from its journal: 4 taps and 4 rolls replayed"),
              std::string::npos)
        << continued.out;
}

TEST_F(JournalTest, AContinuedMatchPlaysOnWithTheSettingsItWasPlayedWith) {
    // Red's six offers all four tokens; its three then offers only the first, which moves by itself.
    fs::create_directories(data());
    std::ofstream(data() / "player.json") << R"({"moveOnlyToken": true, "computerStrength": "Hard"})";
    const auto played = Run("tap offlineButton\ntap TwoPlayersButton\ndice 6 3\ntap diceRollButton\nwait 1\n"
                            "tap redPlayer1Button\nwait 0.5\ntap diceRollButton\nwait 3\nstate\n");
    ASSERT_EQ(played.status, 0) << played.out;
    EXPECT_NE(Read(journalFile()).find("mode 2\ncomputer Hard\nmove-only-token on\n"), std::string::npos)
        << Read(journalFile());
    const auto before = MatchStates(played.out);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NE(before[0].find(R"("playerTurn":"YELLOW")"), std::string::npos) << before[0];
    EXPECT_NE(before[0].find(R"("redPlayer1Steps":4)"), std::string::npos) << "red's walk took no tap: " << before[0];

    std::ofstream(data() / "player.json") << R"({"moveOnlyToken": false, "computerStrength": "Easy"})";
    const auto continued = Run("tap offlineButton\ntap continueButton\nstate\n");
    ASSERT_EQ(continued.status, 0) << continued.out;
    EXPECT_EQ(MatchStates(continued.out), before) << continued.out;
}

TEST_F(JournalTest, TheJournalWrittenAsAScriptReplaysTheMatch) {
    const auto script = dir_.path() / "bug-report.script";
    const auto played = Run(kComputerMatch + "wait 6\nstate\njournal " + script.string() + "\n");
    ASSERT_EQ(played.status, 0) << played.out;
    fs::remove_all(data());
    const auto replayed = Run(Read(script) + "state\n");
    ASSERT_EQ(replayed.status, 0) << replayed.out;
    EXPECT_EQ(MatchStates(replayed.out), MatchStates(played.out));
    // Outside a match the command writes the kept journal; with none kept it is an error.
    EXPECT_EQ(Run("tap offlineButton\njournal " + script.string() + "\n").status, 0);
    fs::remove_all(data());
    const auto none = Run("tap offlineButton\njournal " + script.string() + "\n");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.out.find("script line 2: no match journal is kept"), std::string::npos) << none.out;
}

TEST_F(JournalTest, AMatchLeftOrFinishedLeavesNothingToContinue) {
    const struct {
        const char* how;
        std::string script;
    } cases[] = {
        {"left", "tap offlineButton\ntap TwoPlayersButton\ndice 3\ntap diceRollButton\nwait 1\nback\n"
                 "tap ConfirmScreenYesButton\n"},
        {"for a new match", "tap offlineButton\ntap TwoPlayersButton\ndice 3\ntap diceRollButton\nwait 1\nback\n"
                            "tap ConfirmScreenYesButton\ntap ThreePlayersButton\n"},
        {"finished", Read(fs::path(LUDO_SOURCE_DIR) / "tests/match/scripts/two_player_match.script")},
    };
    for (const auto& c : cases) {
        fs::remove_all(data());
        ASSERT_EQ(Run(c.script).status, 0) << c.how;
        EXPECT_FALSE(fs::exists(journalFile())) << c.how;
        const auto menu = Run("tap offlineButton\nshow continueButton\n");
        EXPECT_EQ(menu.status, 2) << c.how;
        EXPECT_NE(menu.out.find("no object is named \"continueButton\""), std::string::npos) << menu.out;
    }
}

TEST_F(JournalTest, ADamagedJournalIsMovedAsideWithAWarningAndNotOffered) {
    const struct {
        const char* how;
        std::string text;
    } cases[] = {
        {"garbled", "ludo match journal 1\nmode 2\ntap 2 diceRollButton\nroll 1\n"},
        {"another match's", "ludo match journal 1\nmode 2\ntap 2 diceRollButton\nroll 11 6\n"
                            "tap 40 yellowPlayer1Button\n"},  // yellow was never offered
    };
    for (const auto& c : cases) {
        fs::remove_all(data());
        fs::create_directories(data());
        std::ofstream(journalFile()) << c.text;
        if (std::string(c.how) == "garbled") {
            const auto out = Run("tap offlineButton\nlog\nshow continueButton\n");
            EXPECT_NE(out.out.find("[warning] The match journal " + journalFile().string() +
                                   " is damaged (line 4: not \"roll|tap FRAME ...\")"),
                      std::string::npos)
                << out.out;
            EXPECT_EQ(out.status, 2) << out.out;  // no Continue to tap
            EXPECT_NE(out.out.find("no object is named \"continueButton\""), std::string::npos) << out.out;
        } else {
            const auto out = Run("tap offlineButton\ntap continueButton\nlog\nwait 0.1\nstate\n");
            // Found out while replaying: a new match in the same mode starts instead.
            EXPECT_EQ(out.status, 0) << out.out;
            EXPECT_NE(out.out.find("it cannot be replayed: \"yellowPlayer1Button\" never takes its tap"),
                      std::string::npos)
                << out.out;
            const auto states = MatchStates(out.out);
            ASSERT_EQ(states.size(), 1u) << out.out;
            EXPECT_NE(states[0].find(R"("playerTurn":"RED")"), std::string::npos);
            EXPECT_NE(states[0].find(R"("redPlayer1Steps":0)"), std::string::npos);
        }
        EXPECT_EQ(Read(fs::path(journalFile()) += ".damaged"), c.text) << c.how;
        EXPECT_FALSE(fs::exists(journalFile())) << c.how;
        const auto again = Run("tap offlineButton\nlog\n");
        EXPECT_EQ(again.out.find("damaged"), std::string::npos) << again.out;  // once moved, left alone
    }
}

}  // namespace
