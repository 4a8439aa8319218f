// The match journal: its text, what the main menu offers, and continuing a match from it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "app/journal_script.h"
#include "match/journal_format.h"
#include "match/replay_moves.h"
#include "rules/match_state.h"
#include "support/ludo_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using match::JournalEntry;
using Kind = match::JournalEntry::Kind;

// The real binary on a script, in a data directory that the calls of one test share.
class JournalTest : public testing::Test {
protected:
    // Starts a new process for each call, so what a later call knows of an earlier one comes from
    // the files in data().
    testing_support::LudoOutcome Run(const std::string& script) {
        return testing_support::RunLudo(LUDO_BINARY, data(), script);
    }
    // A subdirectory, so that a test can delete it to start from nothing while other files in the
    // temporary directory, such as an exported script, stay. The fixture does not create it; a
    // test that puts a file there before the first run has to.
    fs::path data() const { return dir_.path() / "data"; }
    fs::path journalFile() const { return data() / "match-journal.txt"; }
    // Gives an empty string when the file cannot be opened.
    std::string Read(const fs::path& path) const {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The lines of an output that are `state` lines of the match.
    static std::vector<std::string> MatchStates(const std::string& out) {
        // Menu states, sounds and log lines are dropped by the scene check, and the order of the
        // rest is kept, so two runs can be compared as whole vectors.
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

// The digests of a match's rolls as the rules play it: the first roll's match, then each after
// the turn before it.
std::vector<std::uint64_t> Digests(std::int32_t mode, const std::vector<std::pair<int, int>>& turns) {
    std::vector<std::uint64_t> digests;
    rules::MatchState state = rules::NewMatch(mode);
    for (const auto& [roll, token] : turns) {
        digests.push_back(match::MatchDigest(state));
        state = (token ? rules::Play(state, roll, token) : rules::Play(state, roll)).next;
    }
    return digests;
}

// Yellow against the computer: a six brings yellow's first token out, a four walks it; the
// computer's five passes red's turn; yellow's three walks the token on.
match::Journal ComputerJournal() {
    const std::vector<std::pair<int, int>> turns{{6, 1}, {4, 1}, {5, 0}, {3, 1}};
    const auto digests = Digests(5, turns);
    match::Journal journal{5, {}};
    for (std::size_t i = 0; i < turns.size(); ++i) {
        journal.entries.push_back({Kind::Roll, turns[i].first, digests[i]});
        if (turns[i].second) journal.entries.push_back({Kind::Move, turns[i].second, 0});
    }
    return journal;
}

TEST(JournalFormatTest, AJournalReadsBackAsItWasWritten) {
    const match::Journal journal{5, {{Kind::Roll, 6, 0x0123456789abcdefULL}, {Kind::Move, 1, 0},
                                     {Kind::Roll, 2, 0xfedcba9876543210ULL}}};
    const std::string text = match::FormatJournal(journal);
    EXPECT_EQ(text, "ludo match journal 2\nmode 5\nroll 6 0123456789abcdef\nmove 1\nroll 2 fedcba9876543210\n");
    std::string error;
    const auto back = match::ParseJournal(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->journal.mode, 5);
    EXPECT_EQ(back->journal.entries, journal.entries);
    EXPECT_EQ(back->wholeLines, text.size());
    EXPECT_FALSE(back->droppedTornLine);
    // Line by line as a match appends it.
    std::string appended = match::FormatJournalHeader(journal);
    for (const auto& e : journal.entries) appended += match::FormatJournalEntry(e);
    EXPECT_EQ(appended, text);
}

TEST(JournalFormatTest, TheComputersStrengthAndTheOnlyTokenSwitchAreKeptOnlyWhenNotTheDefaults) {
    const match::Journal plain{5, {{Kind::Roll, 6, 1}}};
    EXPECT_EQ(match::FormatJournal(plain), "ludo match journal 2\nmode 5\nroll 6 0000000000000001\n");
    const match::Journal hard{5, {{Kind::Roll, 6, 1}}, rules::Strength::Hard, true};
    const std::string text = match::FormatJournal(hard);
    EXPECT_EQ(text, "ludo match journal 2\nmode 5\ncomputer Hard\nmove-only-token on\nroll 6 0000000000000001\n");
    std::string error;
    const auto back = match::ParseJournal(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->journal.computer, rules::Strength::Hard);
    EXPECT_TRUE(back->journal.moveOnlyToken);
    ASSERT_EQ(back->journal.entries.size(), 1u);
    const auto easy = match::ParseJournal("ludo match journal 2\nmode 2\ncomputer Easy\nmove-only-token off\n", error);
    ASSERT_TRUE(easy) << error;
    EXPECT_EQ(easy->journal.computer, rules::Strength::Easy);
    EXPECT_FALSE(easy->journal.moveOnlyToken);
}

TEST(JournalFormatTest, ATornLastLineIsDroppedAndTheRestKept) {
    const std::string whole = "ludo match journal 2\nmode 2\nroll 6 0000000000000001\nmove 1\n";
    for (const std::string torn : {"r", "roll 3 00000000", "move"}) {
        std::string error;
        const auto back = match::ParseJournal(whole + torn, error);
        ASSERT_TRUE(back) << torn << ": " << error;
        EXPECT_TRUE(back->droppedTornLine) << torn;
        EXPECT_EQ(back->wholeLines, whole.size()) << torn;
        EXPECT_EQ(back->journal.entries.size(), 2u) << torn;
    }
}

TEST(JournalFormatTest, ADamagedJournalIsNeverTaken) {
    const std::string head = "ludo match journal 2\nmode 2\n";
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"", "it is empty"},
        {"ludo match journal 2\nmode 2", "line 2: it does not end with a whole line"},  // the header is written whole
        {"ludo match journal 3\nmode 2\n", "line 1: not a match journal"},
        {"ludo match journal 2\n", "names no mode"},
        {"ludo match journal 2\nmode 6\n", "line 2: a mode from 2 to 5"},
        {"ludo match journal 2\nroll 6 0000000000000001\n", "line 2: a mode"},
        {head + "roll 7 0000000000000001\n", "line 3: a die shows 1 to 6"},
        {head + "roll 0 0000000000000001\n", "line 3: a die shows 1 to 6"},
        {head + "roll 6 00000000000001\n", "line 3: a roll's match is 16 hex digits"},
        {head + "roll 6 000000000000000g\n", "line 3: a roll's match is 16 hex digits"},
        {head + "move 0\n", "line 3: a move names token 1 to 4"},
        {head + "move 5\n", "line 3: a move names token 1 to 4"},
        {head + "move 1 2\n", "line 3: not \"roll FACE MATCH\" or \"move TOKEN\""},
        {head + "tap 3 diceRollButton\n", "line 3: not \"roll FACE MATCH\" or \"move TOKEN\""},
        {head + "computer hard\n", "line 3: the computer is Easy or Hard"},
        {head + "move-only-token yes\n", "line 3: move-only-token is on or off"},
        {head + "roll 3 0000000000000001\ncomputer Hard\n", "line 4: not \"roll FACE MATCH\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(match::ParseJournal(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

// What the version before wrote for kComputerMatch: the frames of the rolls and the person's taps.
const std::string kOlderComputerMatch =
    "ludo match journal 1\nmode 5\ntap 2 diceRollButton\nroll 11 6\ntap 33 yellowPlayer1Button\n"
    "tap 49 diceRollButton\nroll 58 4\ntap 80 yellowPlayer1Button\nroll 132 6\nroll 186 5\n";

TEST(JournalFormatTest, AJournalOfTheVersionBeforeReadsAsItsMovesOrSaysWhyNot) {
    bool older = false;
    std::string error;
    const auto read = match::ParseJournal(kOlderComputerMatch, error, &older);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(older);
    // Yellow's two taps move its first token; the computer's six and five are its own picks.
    EXPECT_EQ(read->journal.mode, 5);
    const auto& entries = read->journal.entries;
    ASSERT_EQ(entries.size(), 8u);
    const std::vector<std::pair<int, int>> moves{{6, 1}, {4, 1}, {6, 1}, {5, 1}};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(entries[2 * i].kind, Kind::Roll);
        EXPECT_EQ(entries[2 * i].value, moves[i].first);
        EXPECT_EQ(entries[2 * i + 1], (JournalEntry{Kind::Move, moves[i].second, 0}));
    }
    EXPECT_TRUE(match::ReplayMoves(read->journal, error)) << error;
    const struct {
        std::string text;
        const char* says;
    } refused[] = {
        {"ludo match journal 1\nmode 2\nroll 3 6\nroll 9 2\n", "line 4: a roll while the one before waits"},
        {"ludo match journal 1\nmode 7\n", "line 2: a mode from 2 to 5"},
        {"ludo match journal 1\nmode 2\nhop 3 x\n", "line 3: not \"roll|tap FRAME ...\""},
        {"ludo match journal 1\nmode 2\nroll 3 9\n", "line 3: not \"roll|tap FRAME ...\""},
        {"ludo match journal 1\nmode 2\nroll 3 6", "it does not end with a whole line"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(match::ParseJournal(c.text, error, &older)) << c.text;
        EXPECT_TRUE(older) << c.text;
        EXPECT_NE(error.find("it was written by an earlier version of the game, as frames and taps, and does not read "
                             "as moves: " + std::string(c.says)),
                  std::string::npos)
            << c.text << " -> " << error;
    }
}

TEST(JournalReplayTest, TheMovesBringTheMatchWhereTheRulesPlayThem) {
    const match::Journal journal = ComputerJournal();
    std::string error;
    const auto replayed = match::ReplayMoves(journal, error);
    ASSERT_TRUE(replayed) << error;
    EXPECT_EQ(replayed->rolls, 4u);
    EXPECT_EQ(replayed->moves, 3u);
    EXPECT_EQ(replayed->lastRoll, 3);
    EXPECT_FALSE(replayed->rollPending);
    EXPECT_EQ(replayed->state.StepsOf({rules::Colour::Yellow, 1}), 1 + 4 + 3);
    EXPECT_EQ(replayed->state.turn, rules::Colour::Red);
    // Cut after a roll that offers a token: the match stands with the roll to play out.
    match::Journal cut = journal;
    cut.entries.pop_back();
    const auto pending = match::ReplayMoves(cut, error);
    ASSERT_TRUE(pending) << error;
    EXPECT_TRUE(pending->rollPending);
    EXPECT_EQ(pending->lastRoll, 3);
    EXPECT_EQ(pending->state.turn, rules::Colour::Yellow);
}

// Each roll records the match it was rolled in: a replay that comes out otherwise, though
// every move in it is one the rules allow, is not this journal's match.
TEST(JournalReplayTest, AReplayThatReachesAnotherMatchThanTheRecordedOneIsRefused) {
    const match::Journal journal = ComputerJournal();
    for (std::size_t roll : {0u, 2u, 5u}) {
        ASSERT_EQ(journal.entries[roll].kind, Kind::Roll);
        match::Journal other = journal;
        other.entries[roll].match ^= 1;
        std::string error;
        EXPECT_FALSE(match::ReplayMoves(other, error)) << "roll at entry " << roll + 1;
        EXPECT_NE(error.find("entry " + std::to_string(roll + 1) + ": the roll finds the match otherwise"),
                  std::string::npos)
            << error;
    }
    const struct {
        const char* what;
        std::vector<match::JournalEntry> entries;
        const char* says;
    } refused[] = {
        {"a move first", {{Kind::Move, 1, 0}}, "entry 1: a move without its roll"},
        {"two moves", {journal.entries[0], journal.entries[1], {Kind::Move, 1, 0}}, "entry 3: a move without its roll"},
        {"a token not offered",
         {journal.entries[0], journal.entries[1], journal.entries[2], {Kind::Move, 2, 0}},
         "entry 3: the rules refuse it (not_offered)"},
        {"a pass where a token is offered", {journal.entries[0], journal.entries[2]}, "entry 1: the rules refuse it (choice_needed)"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(match::ReplayMoves({5, c.entries}, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << " -> " << error;
    }
}

TEST(JournalFormatTest, AsAScriptItEntersTheMatchRigsTheRollsAndTapsAsAPersonWould) {
    EXPECT_EQ(app::JournalAsScript(ComputerJournal()),
              "# A match from its journal; replay it with: ludo --headless --script FILE\n"
              "tap offlineButton\ntap ComputerPlayerButton\ndice 6 4 5 3\n"
              "tap diceRollButton\nwait 1\ntap yellowPlayer1Button\nwait 0.6\n"
              "tap diceRollButton\nwait 1\ntap yellowPlayer1Button\nwait 3.5\n"
              "tap diceRollButton\nwait 1\ntap yellowPlayer1Button\nwait 2.2\n");
    // A token in a stack is reached by the first of its colour there that the roll offers.
    const std::vector<std::pair<int, int>> turns{{6, 1}, {6, 2}, {3, 2}};
    const auto digests = Digests(2, turns);
    match::Journal stacked{2, {}};
    for (std::size_t i = 0; i < turns.size(); ++i) {
        stacked.entries.push_back({Kind::Roll, turns[i].first, digests[i]});
        if (turns[i].second) stacked.entries.push_back({Kind::Move, turns[i].second, 0});
    }
    const std::string script = app::JournalAsScript(stacked);
    // Red's second token comes out onto its start square beside the first; moved from there, it
    // is the first token's button that a person's tap reaches.
    EXPECT_NE(script.find("tap redPlayer1Button\nwait 0.6\ntap diceRollButton\nwait 1\ntap redPlayer2Button\n"
                          "wait 0.6\ntap diceRollButton\nwait 1\ntap redPlayer1Button\nwait 2.2\n"),
              std::string::npos)
        << script;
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
    EXPECT_NE(continued.out.find("[info] The match goes on from its journal: 4 rolls and 4 moves replayed"),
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

// A match kept by the version before goes on where it stood, and its journal is one of moves
// from then on.
TEST_F(JournalTest, AMatchKeptByTheVersionBeforeGoesOnWhereItStood) {
    const auto played = Run(kComputerMatch + "wait 6\nstate\n");
    ASSERT_EQ(played.status, 0) << played.out;
    std::ofstream(journalFile(), std::ios::trunc) << kOlderComputerMatch;
    const auto continued = Run("tap offlineButton\ntap continueButton\nstate\n");
    ASSERT_EQ(continued.status, 0) << continued.out;
    EXPECT_EQ(MatchStates(continued.out), MatchStates(played.out)) << continued.out;
    EXPECT_EQ(Read(journalFile()).substr(0, 28), "ludo match journal 2\nmode 5\n") << Read(journalFile());
}

// Quit between a roll and the token it offers: the continued match stands with the roll's face
// shown and its offer made, and the tap then plays the turn as it would have gone.
TEST_F(JournalTest, AContinuedMatchCutOffBeforeItsMoveOffersTheRollsTokensAgain) {
    const std::string roll = "tap offlineButton\ntap ComputerPlayerButton\ndice 6\ntap diceRollButton\nwait 1\n";
    // Yellow's four hands the turn to the computer, whose five passes it back.
    const std::string rest = "tap yellowPlayer1Button\nwait 0.5\ndice 4 5\ntap diceRollButton\nwait 1\n"
                             "tap yellowPlayer1Button\nwait 4\nstate\n";
    const auto through = Run(roll + rest);
    ASSERT_EQ(through.status, 0) << through.out;
    fs::remove_all(data());
    ASSERT_EQ(Run(roll + "show yellowPlayer1Button\n").status, 0);
    ASSERT_NE(Read(journalFile()).find("roll 6 "), std::string::npos) << Read(journalFile());
    const auto continued = Run("tap offlineButton\ntap continueButton\nshow yellowPlayer1Button\n"
                               "show yellowPlayer1Border\nshow dice6rollAnimation\n" + rest);
    ASSERT_EQ(continued.status, 0) << continued.out;
    std::istringstream lines(continued.out);
    std::string button, border, face;
    std::getline(lines, button);
    std::getline(lines, border);
    std::getline(lines, face);
    EXPECT_NE(button.find(R"("interactable":true)"), std::string::npos) << button;
    EXPECT_NE(border.find(R"("visible":true)"), std::string::npos) << border;
    EXPECT_NE(face.find(R"("visible":true)"), std::string::npos) << face;
    EXPECT_EQ(MatchStates(continued.out), MatchStates(through.out));
}

TEST_F(JournalTest, TheJournalWrittenAsAScriptReplaysTheMatch) {
    const auto script = dir_.path() / "bug-report.script";
    // The script is written outside data(), so it outlives the removal below.
    const auto played = Run(kComputerMatch + "wait 6\nstate\njournal " + script.string() + "\n");
    ASSERT_EQ(played.status, 0) << played.out;
    // With the journal and preferences gone, the replay can draw on nothing but the exported
    // script.
    fs::remove_all(data());
    // The exported script ends with a wait but prints no state, so the command is appended here.
    const auto replayed = Run(Read(script) + "state\n");
    ASSERT_EQ(replayed.status, 0) << replayed.out;
    EXPECT_EQ(MatchStates(replayed.out), MatchStates(played.out));
    // Outside a match the command writes the kept journal; with none kept it is an error.
    EXPECT_EQ(Run("tap offlineButton\njournal " + script.string() + "\n").status, 0);
    // The replay above left a journal of its own, which the previous run could export; it has to
    // go before the case with none kept.
    fs::remove_all(data());
    const auto none = Run("tap offlineButton\njournal " + script.string() + "\n");
    // A failed script command ends the game with status 2, and the message counts script lines
    // from 1: `journal` is the second.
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
        // The new match's journal holds its header only: no input of the match left behind.
        if (std::string(c.how) == "for a new match")
            EXPECT_EQ(Read(journalFile()), "ludo match journal 2\nmode 3\n");
        else
            EXPECT_FALSE(fs::exists(journalFile())) << c.how;
        const auto menu = Run("tap offlineButton\nshow continueButton\n");
        EXPECT_EQ(menu.status, 2) << c.how;
        EXPECT_NE(menu.out.find("no object is named \"continueButton\""), std::string::npos) << menu.out;
    }
}

TEST_F(JournalTest, ADamagedJournalIsMovedAsideWithAWarningAndNotOffered) {
    const std::string head = "ludo match journal 2\nmode 2\n";
    const std::string atStart = match::FormatJournalEntry({Kind::Roll, 3, match::MatchDigest(rules::NewMatch(2))});
    const struct {
        const char* how;
        std::string text;
        bool replayed;  // found out only by replaying it
        std::string says;
    } cases[] = {
        {"garbled", head + "roll 6 0000000000000001\nroll 1\n", false,
         "is damaged (line 4: not \"roll FACE MATCH\" or \"move TOKEN\")"},
        {"of the version before, whose taps do not fit its rolls",
         "ludo match journal 1\nmode 2\ntap 2 diceRollButton\nroll 11 6\nroll 40 3\n", false,
         "is damaged (it was written by an earlier version of the game, as frames and taps, and does not read as "
         "moves: line 5: a roll while the one before waits for its token)"},
        // Every move one the rules allow, but the match recorded at the roll is another one.
        {"of another match", head + "roll 6 0000000000000001\nmove 1\n", true,
         "it cannot be replayed: entry 1: the roll finds the match otherwise than it was"},
        {"with a move its roll does not allow", head + atStart + "move 1\n", true,
         "it cannot be replayed: entry 1: the rules refuse it (not_offered)"},
    };
    for (const auto& c : cases) {
        fs::remove_all(data());
        fs::create_directories(data());
        std::ofstream(journalFile()) << c.text;
        if (!c.replayed) {
            const auto out = Run("tap offlineButton\nlog\nshow continueButton\n");
            EXPECT_NE(out.out.find("[warning] The match journal " + journalFile().string() + " " + c.says),
                      std::string::npos)
                << c.how << "\n" << out.out;
            EXPECT_EQ(out.status, 2) << out.out;  // no Continue to tap
            EXPECT_NE(out.out.find("no object is named \"continueButton\""), std::string::npos) << out.out;
        } else {
            const auto out = Run("tap offlineButton\ntap continueButton\nlog\nwait 0.1\nstate\n");
            // Found out while replaying: a new match in the same mode starts instead.
            EXPECT_EQ(out.status, 0) << out.out;
            EXPECT_NE(out.out.find(c.says), std::string::npos) << c.how << "\n" << out.out;
            const auto states = MatchStates(out.out);
            ASSERT_EQ(states.size(), 1u) << out.out;
            EXPECT_NE(states[0].find(R"("playerTurn":"RED")"), std::string::npos);
            EXPECT_NE(states[0].find(R"("redPlayer1Steps":0)"), std::string::npos);
        }
        EXPECT_EQ(Read(fs::path(journalFile()) += ".damaged"), c.text) << c.how;
        EXPECT_FALSE(fs::exists(journalFile()) && !c.replayed) << c.how;
        const auto again = Run("tap offlineButton\nlog\n");
        EXPECT_EQ(again.out.find("damaged"), std::string::npos) << again.out;  // once moved, left alone
    }
}

// Cut off by a power cut in the middle of a line: the match goes on from the lines before it,
// and what it appends next starts on a line of its own.
TEST_F(JournalTest, AMatchWhoseJournalEndsInATornLineGoesOnWithoutIt) {
    const auto played = Run(kComputerMatch + "wait 6\nstate\n");
    ASSERT_EQ(played.status, 0) << played.out;
    const std::string whole = Read(journalFile());
    std::ofstream(journalFile(), std::ios::app) << "roll 4 00ab";
    const auto continued = Run("tap offlineButton\ntap continueButton\nstate\ndice 4\ntap diceRollButton\nwait 1\n"
                               "tap yellowPlayer1Button\nwait 2\nquit\n");
    ASSERT_EQ(continued.status, 0) << continued.out;
    const auto before = MatchStates(played.out);
    const auto after = MatchStates(continued.out);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_GE(after.size(), 1u) << continued.out;
    EXPECT_EQ(after[0], before[0]);
    const std::string grown = Read(journalFile());
    ASSERT_EQ(grown.substr(0, whole.size()), whole);
    std::string error;
    const auto parsed = match::ParseJournal(grown, error);
    ASSERT_TRUE(parsed) << error << "\n" << grown;
    EXPECT_FALSE(parsed->droppedTornLine) << grown;
    const auto& entries = parsed->journal.entries;
    ASSERT_GE(entries.size(), 10u) << grown;
    EXPECT_EQ(entries[8].kind, Kind::Roll);
    EXPECT_EQ(entries[8].value, 4);
    EXPECT_EQ(entries[9].kind, Kind::Move);
}

}  // namespace
