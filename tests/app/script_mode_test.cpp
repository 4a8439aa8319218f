/*
 * Starts the real game binary as a child process on short scripts and judges it from outside, by
 * its exit status and the text it prints. Status 0 goes with a script that ran through or quit, 2
 * with one stopped at a wrong line, and 1 with a start that finds no display. The script tests go
 * through a helper that pairs each run with its own data directory. The display test runs the
 * binary through a shell instead, because it has to change the environment and passes no script.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "support/ludo_process.h"
#include "support/temp_dir.h"

namespace {

// The real binary on a script in a fresh data directory.
testing_support::LudoOutcome RunLudo(const std::string& script) {
    // The directory has to outlive the child process; it does, because it is destroyed only after
    // the outcome has been built for the return.
    testing_support::TempDir dir;
    return testing_support::RunLudo(LUDO_BINARY, dir.path() / "data", script, "--network on");
}

TEST(ScriptModeTest, AScriptRunsToItsEndAndPrintsOneJsonLinePerQuery) {
    const auto r = RunLudo("# a comment\n\nstate\ntap offlineButton\nstate   # trailing comment\nstore\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The first `state` stands before the tap and the second after it, so finding both scenes
    // shows that each query answered at its own place in the script.
    EXPECT_NE(r.out.find(R"({"User":null,"scene":"StartScene"})"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("scene":"MainScene")"), std::string::npos) << r.out;
}

TEST(ScriptModeTest, AWrongLineStopsTheScriptWithItsNumberAndStatusTwo) {
    const struct {
        const char* script;
        const char* says;
    } cases[] = {
        {"state\nfly away\n", "script line 2: unknown command \"fly\""},
        {"tap nowhere\n", "script line 1: no object is named \"nowhere\""},
        {"wait soon\n", "script line 1: \"wait\" needs a number"},
        {"wait -1\n", "script line 1: \"wait\" needs a number"},
        {"dice 7\n", "script line 1: a die shows 1 to 6"},
        {"network maybe\n", "script line 1: \"network\" takes on or off"},
        {"type offlineButton hello\n", "script line 1: \"offlineButton\" is not an input field"},
        {"state extra\n", "script line 1: \"state\" takes no arguments"},
        {"frame 0\n", "script line 1: \"frame\" needs a frame number"},
        {"frame 3.5\n", "script line 1: \"frame\" needs a frame number"},
        // The start screen has run its first frame; the next input can land in its second at the earliest.
        {"frame 2\nframe 1\n", "script line 2: the scene has run 1 frames, past the one before frame 1"},
        {"journal\n", "script line 1: \"journal\" needs a file name"},
        {"journal out.script\n", "script line 1: no match journal is kept"},
        {"tap offlineButton\ntap FourPlayersButton\ntap diceRoll\n", "script line 3: \"diceRoll\" has no button to tap"},
        {"tap offlineButton\ntap TwoPlayersButton\nback\ntap diceRollButton\n",
         "script line 4: \"diceRollButton\" is covered: a person cannot reach it"},
        {"tap onlineButton\ntype usernameRegisterField Rahim\n",
         "script line 2: \"usernameRegisterField\" is hidden: a person cannot reach it"},
        {"tap onlineButton\ntap RegisterButton\n", "script line 2: \"RegisterButton\" is hidden"},
    };
    // Each case is a new process, so line numbers count from 1 again and no scene carries over
    // from the case before.
    for (const auto& c : cases) {
        const auto r = RunLudo(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        // The text is searched for as a part of the output, so a case may give only the start of a
        // message, as the last one does.
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST(ScriptModeTest, TheDocumentedExampleRuns) {
    const auto r = RunLudo("tap offlineButton\ntap FourPlayersButton\nwait 0.1\ndice 6\ntap diceRollButton\nwait 1\nstate\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(R"("selectDiceNumAnimation":6)"), std::string::npos) << r.out;
}

TEST(WindowModeTest, WithoutADisplayTheGameSaysSoAndEnds) {
    testing_support::TempDir dir;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(LUDO_BINARY) +
                                " --data-dir " + (dir.path() / "data").string() + " 2>&1";
    std::string out;
    // popen runs the command in a shell, which is what makes `2>&1` work: error text arrives in
    // the same pipe as normal output.
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    // pclose returns a wait status, not the exit code, so it must be unpacked, and the code counts
    // only if the process exited by itself.
    const int raw = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << out;
    EXPECT_NE(out.find("there is no display to show it on"), std::string::npos) << out;
    EXPECT_NE(out.find("--headless --script FILE"), std::string::npos) << out;
}

TEST(ScriptModeTest, QuitEndsTheScriptThere) {
    const auto r = RunLudo("quit\nstate\n");
    EXPECT_EQ(r.status, 0);
    // A `state` that ran would print a "scene" key, so its absence shows that nothing after `quit`
    // was carried out.
    EXPECT_EQ(r.out.find("scene"), std::string::npos) << r.out;
}

}  // namespace
