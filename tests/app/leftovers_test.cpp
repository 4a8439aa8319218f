// What a crash in the middle of a write leaves in the data directory goes at the next start.
#include <gtest/gtest.h>

#include <fstream>

#include "support/ludo_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(LeftoversTest, TheGameRemovesOnlyItsOwnStaleTemporaryFilesAtStart) {
    const struct {
        const char* name;
        bool old;   // untouched for longer than any write takes
        bool goes;  // removed at start
    } cases[] = {
        {"match-journal.txt.tmp-a1B2c3", true, true},
        {"preferences.json.tmp-ZZ9x0q", true, true},
        {"session.json.tmp-000000", true, true},
        {"player.json.tmp-Qw3rty", true, true},
        // A write under way, perhaps of a second copy of the game on the same directory.
        {"match-journal.txt.tmp-n0wN0w", false, false},
        // Not the game's own: another program's, or not the shape its writes make.
        {"notes.txt.tmp-abcdef", true, false},
        {"match-journal.txt.tmp-abc", true, false},
        {"match-journal.txt.tmp-abcdefg", true, false},
        {"match-journal.txt.bak", true, false},
    };
    testing_support::TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    for (const auto& c : cases) {
        std::ofstream(data / c.name) << "half a write";
        if (c.old) fs::last_write_time(data / c.name, fs::file_time_type::clock::now() - std::chrono::minutes(10));
    }
    const auto r = testing_support::RunLudo(LUDO_BINARY, data, "log\n", "--network on");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(data / c.name), c.goes) << c.name;
    EXPECT_NE(r.out.find("Removed 4 temporary file(s) that unfinished writes left in"), std::string::npos) << r.out;
}

}  // namespace
