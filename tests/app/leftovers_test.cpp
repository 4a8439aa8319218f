// What a crash in the middle of a write leaves in the data directory goes at the next start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "support/ludo_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(LeftoversTest, TheGameRemovesOnlyItsOwnStaleTemporaryFilesAtStart) {
    const struct {
        const char* name;
        bool locked;  // as a writer that is still at work locks it
        bool goes;    // removed at start
    } cases[] = {
        {"match-journal.txt.tmp-a1B2c3", false, true},
        {"preferences.json.tmp-ZZ9x0q", false, true},
        {"session.json.tmp-000000", false, true},
        {"player.json.tmp-Qw3rty", false, true},
        // A write under way (its writer holds the lock), perhaps of a second copy of the game
        // on the same directory, and slow.
        {"match-journal.txt.tmp-l0cked", true, false},
        // Not the game's own: another program's, or not the shape its writes make.
        {"notes.txt.tmp-abcdef", false, false},
        {"match-journal.txt.tmp-abc", false, false},
        {"match-journal.txt.tmp-abcdefg", false, false},
        {"match-journal.txt.bak", false, false},
    };
    testing_support::TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    std::vector<int> locks;
    for (const auto& c : cases) {
        std::ofstream(data / c.name) << "half a write";
        // Left behind a while ago.
        fs::last_write_time(data / c.name, fs::file_time_type::clock::now() - std::chrono::minutes(10));
        if (!c.locked) continue;
        locks.push_back(::open((data / c.name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
    const auto r = testing_support::RunLudo(LUDO_BINARY, data, "log\n", "--network on");
    for (int fd : locks) ::close(fd);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(data / c.name), c.goes) << c.name;
    EXPECT_NE(r.out.find("Removed 4 temporary file(s) that unfinished writes left in"), std::string::npos) << r.out;
}

}  // namespace
