#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/http/log_writer.h"

namespace ludo::server {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What the writer wrote to `out`, line by line.
std::vector<std::string> LinesOf(std::FILE* out) {
    std::rewind(out);
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    EXPECT_TRUE(line.empty()) << "a line without its newline: " << line;
    return lines;
}

// Lines written at once from several threads come out whole, each thread's in its order, and
// none is lost when the writer is destroyed right after.
TEST(LogWriter, WritesEveryLineWholeAndInOrder) {
    std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
    ASSERT_TRUE(out);
    constexpr int kThreads = 6;
    constexpr int kLines = 5000;
    {
        LogWriter writer(out.get(), kThreads * kLines);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&writer, t] {
                for (int i = 0; i < kLines; ++i)
                    writer.Write("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
        for (auto& thread : threads) thread.join();
    }
    const auto lines = LinesOf(out.get());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::map<int, int> next;  // per thread, the line expected next
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string threadWord, lineWord;
        int thread = -1, index = -1;
        in >> threadWord >> thread >> lineWord >> index;
        ASSERT_EQ(threadWord + lineWord, "threadline") << line;
        EXPECT_EQ(index, next[thread]++) << line;
    }
}

// Beyond its bound the writer drops lines, and says how many.
TEST(LogWriter, CountsTheLinesItDrops) {
    std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
    ASSERT_TRUE(out);
    {
        LogWriter writer(out.get(), 0);
        for (int i = 0; i < 3; ++i) writer.Write("never queued");
    }
    const auto lines = LinesOf(out.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("3 log lines dropped"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"warning\""), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace ludo::server
