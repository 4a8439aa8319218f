// A scripted match killed with SIGKILL at random moments, restarted and continued from its
// journal, must end exactly as the same match played through without a kill.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "match/journal_format.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using match::Journal;
using match::JournalEntry;

constexpr int kKills = 100;
constexpr int kCycles = 20;  // turns of a four-player match: nobody can have finished
constexpr int kFramesPerCycle = 1 + 30 + 16 + 48;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the game on a script with its output into a file; the caller waits or kills.
pid_t Spawn(const fs::path& dataDir, const fs::path& script, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{LUDO_BINARY, "--headless", "--data-dir", dataDir.string(), "--script",
                                  script.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits, polling, until `file` exists or the process has ended; true when it exists. A process
// that ended is reaped and its status kept in `exitStatus`.
bool WaitForFile(const fs::path& file, pid_t pid, std::optional<int>& exitStatus) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(file)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return fs::exists(file);
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The last line of an output: the script's final `state`.
std::string FinalState(const std::string& out) {
    if (out.size() < 2) return {};
    const auto at = out.rfind('\n', out.size() - 2);
    return at == std::string::npos ? out : out.substr(at + 1);
}

// A turn of people who roll when they may and tap every token in turn: only an offered one
// takes the tap. The roll, then the taps.
struct Cycle {
    std::string roll;
    std::string taps;
};

std::vector<Cycle> MatchCycles(unsigned seed) {
    std::mt19937 faces(seed);
    std::vector<Cycle> cycles;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const int face = faces() % 3 == 0 ? 6 : static_cast<int>(faces() % 6) + 1;
        std::ostringstream taps;
        for (const char* colour : {"red", "green", "yellow", "blue"})
            for (const char* button : {"Player1Button", "Player2Button", "PLayer3Button", "Player4button"})
                taps << "tap " << colour << button << "\n";
        taps << "wait 1.6\n";
        cycles.push_back({"dice " + std::to_string(face) + "\ntap diceRollButton\nwait 1\n", taps.str()});
    }
    return cycles;
}

// Time for every walk to end, then the match as it stands.
const std::string kMatchEnd = "frame " + std::to_string(kCycles * kFramesPerCycle + 60) + "\nstate\n";

std::string MatchScript(const std::vector<Cycle>& cycles) {
    std::ostringstream s;
    s << "tap offlineButton\ntap FourPlayersButton\n";
    for (const auto& c : cycles) s << c.roll << c.taps;
    s << kMatchEnd;
    return s.str();
}

// What is left of the match after `done`, the journal that survived the kill, from the main
// menu: each turn has one roll, so the turns whose rolls the journal holds are behind; the
// last of them still takes its taps when its move is missing where the whole match has one.
std::string ContinuationScript(const Journal& whole, const Journal& done, const std::vector<Cycle>& cycles) {
    std::ostringstream s;
    s << "tap offlineButton\ntap continueButton\n";
    std::size_t rollsDone = 0;
    for (const auto& e : done.entries) rollsDone += e.kind == JournalEntry::Kind::Roll ? 1 : 0;
    const std::size_t next = done.entries.size();
    if (next > 0 && done.entries.back().kind == JournalEntry::Kind::Roll && next < whole.entries.size() &&
        whole.entries[next].kind == JournalEntry::Kind::Move)
        s << cycles[rollsDone - 1].taps;
    for (std::size_t c = rollsDone; c < cycles.size(); ++c) s << cycles[c].roll << cycles[c].taps;
    s << kMatchEnd;  // the same end as the whole match
    return s.str();
}

bool IsPrefix(const Journal& part, const Journal& whole) {
    if (part.mode != whole.mode || part.entries.size() > whole.entries.size()) return false;
    return std::equal(part.entries.begin(), part.entries.end(), whole.entries.begin());
}

TEST(ResumeKillTest, AMatchKilledAtRandomMomentsAndContinuedEndsAsTheMatchPlayedThrough) {
    testing_support::TempDir dir;
    const auto cycles = MatchCycles(13);
    const std::string matchScript = MatchScript(cycles);
    const auto scriptFile = dir.path() / "match.script";
    std::ofstream(scriptFile) << matchScript;

    // The match played through; the script's end is a quit, which keeps the journal.
    const auto referenceDir = dir.path() / "reference";
    const pid_t reference = Spawn(referenceDir, scriptFile, dir.path() / "reference.out");
    ASSERT_GT(reference, 0);
    std::optional<int> referenceStatus;
    ASSERT_TRUE(WaitForFile(referenceDir / "match-journal.txt", reference, referenceStatus));
    const auto matchStarted = std::chrono::steady_clock::now();
    if (!referenceStatus) referenceStatus = WaitFor(reference);
    ASSERT_EQ(referenceStatus, 0);
    // From the match's first journal line to the game's end; a slow or busy machine only
    // stretches it, so the kills still fall across the match.
    const auto runTime = std::chrono::steady_clock::now() - matchStarted + std::chrono::milliseconds(1);
    const std::string expected = FinalState(ReadFile(dir.path() / "reference.out"));
    ASSERT_NE(expected.find("\"scene\":\"Ludo\""), std::string::npos) << expected;
    std::string error;
    const auto parsed = match::ParseJournal(ReadFile(referenceDir / "match-journal.txt"), error);
    ASSERT_TRUE(parsed) << error;
    const Journal& whole = parsed->journal;
    ASSERT_GT(whole.entries.size(), 30u);

    // Kills at moments drawn over the length of the match, counted from its first journal
    // line, several games at a time. The moment is real time on purpose: the kill must fall
    // anywhere in the process's own work, inside a journal write too; the match itself runs
    // on the virtual clock.
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
    std::atomic<int> next{0}, resumed{0};
    std::vector<std::string> failures(kKills);
    auto trial = [&](int k) {
        const auto trialDir = dir.path() / ("kill" + std::to_string(k));
        const auto dataDir = trialDir / "data";
        fs::create_directories(trialDir);
        std::mt19937 moments(static_cast<unsigned>(k));
        const pid_t game = Spawn(dataDir, scriptFile, trialDir / "killed.out");
        if (game <= 0) return failures[k] = "cannot start the game", void();
        std::optional<int> ended;
        WaitForFile(dataDir / "match-journal.txt", game, ended);
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::microseconds(moments() % static_cast<unsigned>(longest)));
            kill(game, SIGKILL);
            WaitFor(game);
        }

        std::string script = matchScript;  // no journal: the match starts again from nothing
        const auto journalFile = dataDir / "match-journal.txt";
        if (fs::exists(journalFile)) {
            std::string why;
            const auto done = match::ParseJournal(ReadFile(journalFile), why);
            if (!done) return failures[k] = "the journal left by the kill is damaged: " + why, void();
            if (!IsPrefix(done->journal, whole)) return failures[k] = "the journal is not the match's own", void();
            // Killed before the match's first input: nothing to continue, it starts again.
            if (!done->journal.entries.empty()) {
                script = ContinuationScript(whole, done->journal, cycles);
                ++resumed;
            }
        }
        const auto continuation = trialDir / "continue.script";
        std::ofstream(continuation) << script;
        const pid_t again = Spawn(dataDir, continuation, trialDir / "continued.out");
        if (again <= 0 || WaitFor(again) != 0)
            return failures[k] = "the continued game failed:\n" + ReadFile(trialDir / "continued.out"), void();
        const std::string state = FinalState(ReadFile(trialDir / "continued.out"));
        if (state != expected) failures[k] = "the continued match ends otherwise:\n" + script + "\n" + state;
    };
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(2u, std::min(8u, std::thread::hardware_concurrency())); ++w)
        workers.emplace_back([&] {
            for (int k; (k = next++) < kKills;) trial(k);
        });
    for (auto& w : workers) w.join();
    for (int k = 0; k < kKills; ++k) EXPECT_EQ(failures[k], "") << "kill " << k;
    // Most kills fall inside the match, where its journal is kept.
    EXPECT_GT(resumed.load(), kKills / 2);
}

}  // namespace
