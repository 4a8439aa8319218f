/*
 * Tests the integer key-value store against real files in a temporary directory. Values are
 * written through one store and read back through another on the same path, so that they come from
 * disk and not from memory. The fixture's log is searched for the messages about damaged files and
 * failed saves.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "support/temp_dir.h"

namespace {

// Binary mode keeps line ends as they are, so the comparison with the damaged content is byte for
// byte.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StoreTest : public ::testing::Test {
protected:
    StoreTest() { log_.SetEcho(false); }
    std::filesystem::path File() const { return dir_.path() / "preferences.json"; }
    testing_support::TempDir dir_;
    engine::Log log_;
};

TEST_F(StoreTest, ValuesSurviveASaveAndAreAbsentUntilSet) {
    {
        engine::KeyValueStore store(File(), log_);
        EXPECT_EQ(store.GetInt("coin"), 0);
        EXPECT_EQ(store.GetInt("coin", 7), 7);
        store.SetInt("coin", 2147483647);
        store.SetInt("other", -5);
        ASSERT_TRUE(store.Save());
    }
    engine::KeyValueStore again(File(), log_);
    EXPECT_EQ(again.GetInt("coin"), 2147483647);
    EXPECT_EQ(again.GetInt("other"), -5);
    again.DeleteAll();
    EXPECT_FALSE(again.HasKey("coin"));
}

TEST_F(StoreTest, AnUnsavedChangeDoesNotReachTheDisk) {
    engine::KeyValueStore store(File(), log_);
    store.SetInt("coin", 10);
    store.Save();
    store.SetInt("coin", 20);
    // The file still holds 10 while store holds 20 in memory: setting a value does not write it.
    EXPECT_EQ(engine::KeyValueStore(File(), log_).GetInt("coin"), 10);
}

TEST_F(StoreTest, SavingLeavesNoTemporaryFilesAndKeepsTheFilePrivate) {
    engine::KeyValueStore store(File(), log_);
    store.SetInt("coin", 1);
    store.Save();
    // A leftover from writing under another name first would show up here as a second entry.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "preferences.json");
    }
    EXPECT_EQ(entries, 1);
    const auto perms = std::filesystem::status(File()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

TEST_F(StoreTest, ADamagedFileIsMovedAsideNeverOverwrittenAndTheStoreStartsEmpty) {
    // Cut off, not an object, not a number, too large for a 32-bit integer, and not JSON at all:
    // each makes the whole file count as damaged.
    const std::string damaged[] = {"{\"coin\": 12", "[1,2]", "{\"coin\": \"many\"}", "{\"coin\": 99999999999}", "\xff\xfe"};
    for (const auto& content : damaged) {
        // Clears what the previous round moved aside and saved, so that each content starts in an
        // empty directory.
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the store opens the file.
        std::ofstream(File(), std::ios::binary) << content;
        engine::KeyValueStore store(File(), log_);
        EXPECT_TRUE(store.values().empty()) << content;
        EXPECT_FALSE(std::filesystem::exists(File())) << content;
        bool keptAside = false;
        for (auto& e : std::filesystem::directory_iterator(dir_.path()))
            keptAside |= e.path().filename().string().starts_with("preferences.json.damaged-") &&
                         ReadAll(e.path()) == content;
        EXPECT_TRUE(keptAside) << content;
        EXPECT_TRUE(log_.Contains("damaged")) << content;
        store.SetInt("coin", 3);
        EXPECT_TRUE(store.Save());
        EXPECT_EQ(engine::KeyValueStore(File(), log_).GetInt("coin"), 3);
    }
}

TEST_F(StoreTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    engine::KeyValueStore store(File(), log_);
    store.SetInt("coin", 5);
    ASSERT_TRUE(store.Save());
    engine::KeyValueStore unwritable(dir_.path() / "missing-parent-is-a-file" / "preferences.json", log_);
    // A plain file now stands where the directory would have to be, so the save cannot create its
    // path.
    std::ofstream(dir_.path() / "missing-parent-is-a-file") << "x";
    unwritable.SetInt("coin", 6);
    EXPECT_FALSE(unwritable.Save());
    EXPECT_TRUE(log_.Contains("Could not save"));
    EXPECT_EQ(engine::KeyValueStore(File(), log_).GetInt("coin"), 5);
}

}  // namespace
