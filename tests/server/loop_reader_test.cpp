/*
 * Tests reads that are started without blocking and answered later through a callback, over a
 * connection that the caller polls. Start queues a read, and Pump then alternates Send, poll and
 * Receive until nothing waits, with the callbacks filling in Answer objects. The tests cover many
 * reads in flight, a connection cut under waiting reads, and a reader destroyed while a read
 * waits. In the last two a read that gets its callback receives an empty result instead of an
 * error, so the caller can read another way.
 */
#include "backend_fixture.h"

#include <poll.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/core/storage.h"

namespace ludo::service {
namespace {

using testing::Backend;

// A loop reader driven by poll(), as an event loop would drive it. Only a storage over a socket
// has one: a local one reads at once.
class LoopReaderTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that function, so it has to
        // be checked here before the storage is used.
        if (HasFatalFailure() || IsSkipped()) return;
        storage_ = OpenStorage();
        auto open = storage_->LoopReaders();
        // LoopReaders gives a callable that makes readers; it is empty for a storage that has
        // none.
        ASSERT_TRUE(open);
        reader_ = open();
        // Three rows: the user's node and two fields.
        ASSERT_TRUE(storage_->ReplaceSubtree({"Users", "u1"},
                                             {{"/Users/u1", NodeKind::Object, "", 1},
                                              {"/Users/u1/coin", NodeKind::Leaf, "\"7\"", 1},
                                              {"/Users/u1/name", NodeKind::Leaf, "\"n\"", 1}}));
    }

    // Sends and receives until no read waits.
    void Pump() {
        for (int turns = 0; reader_->Waiting() && turns < 10000; ++turns) {
            // Send runs while the pollfd is being built, and its result says whether to wait for
            // the socket to become writable as well. The 10000 turns keep a reader that never
            // finishes from hanging the test.
            pollfd fd{reader_->Socket(), static_cast<short>(POLLIN | (reader_->Send() ? POLLOUT : 0)), 0};
            ASSERT_GE(poll(&fd, 1, 5000), 0);
            // A hang-up or error must reach Receive too, since that is how the reader learns of
            // the loss; otherwise poll would return at once on each turn and the reads would stay
            // waiting.
            if (fd.revents & (POLLIN | POLLHUP | POLLERR)) reader_->Receive();
        }
        EXPECT_FALSE(reader_->Waiting());
    }

    // The outer optional is empty until the callback runs. The value inside the Result is itself
    // optional: empty means the rows were not delivered, while an empty list means nothing is
    // stored there.
    struct Answer {
        bool came = false;
        std::optional<Result<SmallSubtree>> rows;
    };
    // The callback keeps a reference to the answer, so the answer must stay in place until the
    // read is answered or the reader is destroyed.
    bool Start(const TreePath& path, std::size_t maxRows, Answer& answer) {
        return reader_->Start(path, maxRows, [&answer](Result<SmallSubtree> rows) {
            EXPECT_FALSE(answer.came) << "answered once";
            answer.came = true;
            answer.rows = std::move(rows);
        });
    }

    std::unique_ptr<Storage> storage_;
    // Declared after storage_, so it is destroyed before it.
    std::unique_ptr<LoopReader> reader_;
};

TEST_P(LoopReaderTest, ManyReadsInFlightAreEachAnsweredWithTheirOwnRows) {
    struct Case {
        TreePath path;
        std::size_t maxRows;
        std::optional<std::size_t> rows;  // none: more than maxRows
    };
    // The node u1 has three rows: a limit of 3 returns them, a limit of 2 returns no list at all.
    // A path with nothing stored returns a list of 0 rows.
    const std::vector<Case> cases = {
        {{"Users", "u1"}, 3, 3},
        {{"Users", "u1"}, 2, std::nullopt},
        {{"Users", "u1", "coin"}, 1, 1},
        {{"Users", "u1", "none"}, 1, 0},
        {{"Users", "u2"}, 8, 0},
    };
    // Every read is sent before any answer is read, many times over.
    std::vector<Answer> answers(cases.size() * 40);
    // The vector has its full size of 200 before the first Start; growing it later would move the
    // answers the callbacks refer to.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& c = cases[i % cases.size()];
        ASSERT_TRUE(Start(c.path, c.maxRows, answers[i]));
    }
    Pump();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& c = cases[i % cases.size()];
        SCOPED_TRACE(PathKey(c.path) + " read " + std::to_string(i));
        ASSERT_TRUE(answers[i].came);
        ASSERT_TRUE(*answers[i].rows);
        const auto& rows = answers[i].rows->value();
        ASSERT_EQ(rows.has_value(), c.rows.has_value());
        if (rows) {
            EXPECT_EQ(rows->size(), *c.rows);
        }
    }
    // Index 2 is the first read of the coin leaf.
    const auto& coin = answers[2].rows->value()->front();
    EXPECT_EQ(coin.key, "/Users/u1/coin");
    EXPECT_EQ(coin.leafJson, "\"7\"");
    EXPECT_EQ(coin.writtenAt, 1);
}

TEST_P(LoopReaderTest, ALostConnectionAnswersEveryWaitingReadWithNothingAndRefusesMore) {
    std::vector<Answer> waiting(5);
    for (auto& answer : waiting) ASSERT_TRUE(Start({"Users", "u1"}, 8, answer));
    Pump();  // the connection works
    // The first round set came, and the callback expects it to be false.
    for (auto& answer : waiting) answer = Answer{};
    database().CutConnections();
    for (auto& answer : waiting) Start({"Users", "u1"}, 8, answer);  // may already find it lost
    Pump();
    for (const auto& answer : waiting) {
        if (!answer.came) continue;  // refused at Start, never to run
        ASSERT_TRUE(*answer.rows);
        EXPECT_FALSE(answer.rows->value().has_value()) << "read another way, not failed";
    }
    EXPECT_TRUE(reader_->Lost());
    Answer after;
    // On a lost reader Start returns false and does not run the callback, so the caller must act
    // on the return value.
    EXPECT_FALSE(Start({"Users", "u1"}, 8, after));
    EXPECT_FALSE(after.came);
}

TEST_P(LoopReaderTest, DestroyingTheReaderAnswersWhatWaitsWithNothing) {
    Answer answer;
    ASSERT_TRUE(Start({"Users", "u1"}, 8, answer));
    // Nothing was pumped, so no rows have been received; the callback has to run before reset
    // returns.
    reader_.reset();
    ASSERT_TRUE(answer.came);
    EXPECT_FALSE(answer.rows->value().has_value());
}

INSTANTIATE_TEST_SUITE_P(Backends, LoopReaderTest, ::testing::Values(Backend::Postgres), testing::BackendParamName);

TEST(LoopReadersTest, ALocalStorageHasNone) {
    testing::TestStorage sqlite(Backend::Sqlite);
    EXPECT_FALSE(sqlite.Open()->LoopReaders());
}

}  // namespace
}  // namespace ludo::service
