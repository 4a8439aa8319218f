#include <gtest/gtest.h>

#include <string>

#include "backend_fixture.h"
#include "server/core/storage.h"
#include "server/core/tree_path.h"
#include "server/core/tree_rows.h"

namespace ludo::service {
namespace {

using nlohmann::json;
using testing::BackendTest;

// Reads that share a snapshot still see every write answered before them, and once the sharing
// ends, every write made anywhere.
class SharedReadsTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        storage_ = OpenStorage();
        Set("Users/u1/coin", json(1));
    }

    void Set(const std::string& path, const json& value) {
        const auto segments = SplitPath(path);
        ASSERT_TRUE(storage_->ReplaceSubtree(segments, FlattenValue(PathKey(segments), value)).ok());
    }
    json Get(const std::string& path) {
        const auto segments = SplitPath(path);
        auto rows = storage_->ReadSmallSubtree(segments, 16);
        EXPECT_TRUE(rows.ok() && rows.value()) << (rows.ok() ? "too big" : rows.error().message);
        return rows.ok() && rows.value() ? AssembleValue(PathKey(segments), *rows.value()) : json();
    }

    std::unique_ptr<Storage> storage_;
};

TEST_P(SharedReadsTest, AWriteAnsweredBeforeAReadIsSeenByIt) {
    storage_->BeginSharedReads();
    EXPECT_EQ(Get("Users/u1/coin"), json(1));  // the snapshot the next reads would share
    Set("Users/u1/coin", json(2));
    EXPECT_EQ(Get("Users/u1/coin"), json(2));
    Set("Users/u1/name", json("Ann"));
    EXPECT_EQ(Get("Users/u1"), (json{{"coin", 2}, {"name", "Ann"}}));
    storage_->EndSharedReads();
    EXPECT_EQ(Get("Users/u1/coin"), json(2));
}

TEST_P(SharedReadsTest, AnotherWritersChangeIsSeenOnceTheSharingEnds) {
    // Written past the storage, as another process would: the storage counts none of it.
    const auto outside = [this](const std::string& leaf) {
        database().ExecSql("UPDATE nodes SET leaf = '" + leaf + "' WHERE path = '" + PathKey(SplitPath("Users/u1/coin")) +
                           "'");
    };
    for (int round = 0; round < 3; ++round) {
        storage_->BeginSharedReads();
        EXPECT_EQ(Get("Users/u1/coin"), json(10 * round + 1));
        storage_->EndSharedReads();
        outside(std::to_string(10 * round + 5));
        EXPECT_EQ(Get("Users/u1/coin"), json(10 * round + 5)) << "round " << round;
        Set("Users/u1/coin", json(10 * (round + 1) + 1));
    }
}

LUDO_INSTANTIATE_FOR_BACKENDS(SharedReadsTest);

}  // namespace
}  // namespace ludo::service
