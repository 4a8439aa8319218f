#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/files/append_file.h"
#include "platform/files/atomic_file.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

unsigned ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DataDirectory, OnlyTheDirectoriesTheGameCreatesAreMadePrivate) {
    testing_support::TempDir dir;
    const auto home = dir.path() / "home";
    std::filesystem::create_directory(home);
    ::chmod(home.c_str(), 0755);
    for (const auto& dataDir : {home, home / "games" / "ludo"}) {
        engine::Engine engine(testing_support::TestSettings(dataDir));
        engine.store().SetInt("coin", 1);
        EXPECT_TRUE(engine.store().Save());
    }
    EXPECT_EQ(ModeOf(home), 0755u) << "a directory that was there keeps its rights";
    EXPECT_EQ(ModeOf(home / "games"), 0700u);
    EXPECT_EQ(ModeOf(home / "games" / "ludo"), 0700u);
}

TEST(LogFile, AFileThatCannotBeOpenedIsReportedWithItsReason) {
    testing_support::TempDir dir;
    engine::Log log;
    log.SetEcho(false);
    log.OpenFile(dir.path());  // a directory
    EXPECT_TRUE(log.Contains("Cannot open the log file " + dir.path().string() + ": Is a directory"));
}

TEST(LogFile, TheFileIsRotatedOnceItReachesItsSizeSoTheLogStaysBounded) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "ludo.log";
    engine::Log log;
    log.SetEcho(false);
    log.OpenFile(file, 1000);
    for (int i = 0; i < 500; ++i) log.Info("line " + std::to_string(i) + " of a long session");
    const auto current = std::filesystem::file_size(file);
    const auto rotated = std::filesystem::file_size(dir.path() / "ludo.log.1");
    EXPECT_LT(current, 1000u);
    EXPECT_GE(rotated, 1000u);
    EXPECT_LT(rotated, 1100u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ludo.log.2")) << "one rotated file only";
    EXPECT_NE(ReadAll(file).find("line 499 of a long session"), std::string::npos) << "the newest lines are kept";
}

TEST(LogFile, EachLineIsItsLevelInBracketsThenItsText) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "ludo.log";
    engine::Log log;
    log.SetEcho(false);
    log.OpenFile(file);
    log.Info("Current Player = none");
    log.Warning("");
    log.Error("a line that is longer than a short string's own room");
    EXPECT_EQ(ReadAll(file), "[info] Current Player = none\n[warning] \n"
                             "[error] a line that is longer than a short string's own room\n");
}

TEST(LogLines, LinesDroppedUnreadAreNotTakenLater) {
    engine::Log log;
    log.SetEcho(false);
    log.Info("seen by nobody");
    log.DropNew();
    log.Warning("read");
    const auto fresh = log.TakeNew();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].text, "read");
    EXPECT_EQ(fresh[0].level, engine::Log::Level::Warning);
    EXPECT_TRUE(log.Contains("seen by nobody")) << "dropped lines are still kept";
}

TEST(AppendFile, EachAppendLandsWholeAtTheEndAfterWhatTheFileHeld) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "grows.txt";
    std::ofstream(path) << "head\n";
    files::AppendFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_TRUE(file.Append("one\n", error)) << error;
    // Read by another reader at once: a kill from here on loses nothing appended.
    EXPECT_EQ(ReadAll(path), "head\none\n");
    ASSERT_TRUE(file.Append("two\n", error)) << error;
    file.Sync();
    file.Close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.Append("three\n", error));
    EXPECT_EQ(ReadAll(path), "head\none\ntwo\n");
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_TRUE(file.Append("three\n", error)) << error;
    file.Close();
    EXPECT_EQ(ReadAll(path), "head\none\ntwo\nthree\n");
    EXPECT_FALSE(file.Open(dir.path() / "no-such-dir" / "x.txt", error));
    EXPECT_FALSE(error.empty());
}

TEST(AtomicFile, TwoWritersOfOneFileNeverShareATemporaryFile) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "session.json";
    auto writer = [&](char letter, int& failures) {
        for (int i = 0; i < 200; ++i) {
            std::string error;
            if (!files::WriteFileAtomically(file, std::string(4096, letter), error, 0600)) ++failures;
        }
    };
    int failuresA = 0, failuresB = 0;
    std::thread a(writer, 'a', std::ref(failuresA));
    std::thread b(writer, 'b', std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA + failuresB, 0);
    const auto content = ReadAll(file);
    EXPECT_TRUE(content == std::string(4096, 'a') || content == std::string(4096, 'b'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

}  // namespace
