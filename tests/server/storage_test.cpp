/*
 * Tests the storage contract on the backend given as the test parameter: accounts, refresh tokens,
 * attempt counters, owned writes and tree reads, both alone and under threads. A tree value goes
 * in as a path split into segments and rows from FlattenValue, and comes back through
 * AssembleValue. Times are plain numbers passed to the calls, so expiry, grace and locks are
 * tested without sleeping. Three of the threaded tests hold their threads on a flag so that the
 * calls overlap, and the last test upgrades an older SQLite file.
 */
#include "support/skip_unless_ci.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/core/attempt_limits.h"
#include "backend_fixture.h"
#include "server/sqlite/sqlite_storage.h"
#include "server/core/storage.h"
#include "test_storage.h"

namespace ludo::service {
namespace {

using nlohmann::json;
using testing::BackendTest;

class StorageTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // storage would be opened for a backend that cannot be used.
        if (IsSkipped()) return;
        storage_ = OpenStorage();
    }

    void Set(const std::string& path, const json& value) { Set(*storage_, path, value); }
    // Takes the storage as an argument so that threads can write through one of their own. A
    // failed ASSERT leaves just this helper; the test is marked as failed but runs on.
    static void Set(Storage& storage, const std::string& path, const json& value) {
        const auto segments = SplitPath(path);
        ASSERT_TRUE(storage.ReplaceSubtree(segments, FlattenValue(PathKey(segments), value)).ok());
    }
    json Get(const std::string& path) { return Get(*storage_, path); }
    // A path with nothing stored gives no rows, which assemble to null, so callers compare with
    // null to check absence. A failed read also returns null, but has already recorded a failure.
    static json Get(Storage& storage, const std::string& path) {
        const auto segments = SplitPath(path);
        auto rows = storage.ReadSubtree(segments);
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        return rows.ok() ? AssembleValue(PathKey(segments), rows.value()) : json();
    }

    std::unique_ptr<Storage> storage_;
};

TEST_P(StorageTest, AccountsAreFoundByEmailAndIdAndEmailsAreUnique) {
    // The quotes and backslashes in the display name must come back unchanged, which they would
    // not if the text were pasted into SQL or JSON unescaped.
    const AccountRecord account{"id1", "a@b.co", "Name \"q\" \\", "$argon2id$x", 5};
    ASSERT_TRUE(storage_->InsertAccount(account).ok());
    auto byEmail = storage_->FindAccountByEmail("a@b.co");
    ASSERT_TRUE(byEmail.ok() && byEmail.value());
    EXPECT_EQ(byEmail.value()->displayName, account.displayName);
    EXPECT_EQ(byEmail.value()->createdAt, 5);
    auto byId = storage_->FindAccountById("id1");
    ASSERT_TRUE(byId.ok() && byId.value());
    EXPECT_EQ(byId.value()->email, "a@b.co");
    EXPECT_FALSE(storage_->FindAccountById("nobody").value().has_value());

    // The id is new and the email is taken, so uniqueness of the email is the one rule that can
    // refuse this insert.
    const auto duplicate = storage_->InsertAccount({"id2", "a@b.co", "", "h", 6});
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.error().code, ErrorCode::EmailAlreadyInUse);

    ASSERT_TRUE(storage_->UpdateDisplayName("id1", "new").ok());
    EXPECT_EQ(storage_->FindAccountById("id1").value()->displayName, "new");
}

// Builds a session whose token is unused (the last 0), with a grace of 60 seconds and room for 3
// tokens per user. Storing it also prunes the user's older tokens as of `now`, so the `now` a test
// passes decides which ones go.
NewSession SessionFor(const std::string& user, const std::string& hash, std::int64_t now,
                      std::int64_t expiresAt) {
    NewSession s;
    s.token = {hash, user, expiresAt, 0};
    s.now = now;
    s.graceSeconds = 60;
    s.maxTokens = 3;
    return s;
}

// Uses the token `hash` at `now`; its successor is `hash` with ">" appended, living `lifetime` s.
Result<std::optional<RefreshRecord>> Rotate(Storage& storage, const std::string& hash, std::int64_t now,
                                            std::int64_t lifetime = 5000) {
    // The names nest, so rotating "hash>" would store "hash>>" and a test can follow the chain by
    // name. The 60 and the 3 match what SessionFor sets.
    return storage.RotateRefreshToken({hash, hash + ">", now, 60, lifetime, 3});
}

TEST_P(StorageTest, ARefreshTokenIsSpentOnceForASuccessorSaveWithinTheGrace) {
    ASSERT_TRUE(storage_->InsertAccount({"id1", "a@b.co", "", "h", 1}).ok());
    ASSERT_TRUE(storage_->StoreSession(SessionFor("id1", "hash", 0, 10'000)).ok());
    auto first = Rotate(*storage_, "hash", 1000);
    ASSERT_TRUE(first.ok() && first.value());
    EXPECT_EQ(first.value()->userId, "id1");
    EXPECT_EQ(first.value()->expiresAt, 10'000);
    // The record comes back as it stood before this use, which is how a caller tells a first use
    // (0) from a retry.
    EXPECT_EQ(first.value()->usedAt, 0) << "unused until now";
    // The grace includes its last second: first used at 1000, the token still works at 1000 + 60 =
    // 1060 and is refused at 1061.
    auto retried = Rotate(*storage_, "hash", 1060);
    ASSERT_TRUE(retried.ok() && retried.value());
    EXPECT_EQ(retried.value()->usedAt, 1000) << "a retry within the grace learns the first use";
    EXPECT_FALSE(Rotate(*storage_, "hash", 1061).value().has_value()) << "past the grace";
    auto successor = Rotate(*storage_, "hash>", 1061);
    ASSERT_TRUE(successor.ok() && successor.value()) << "stored with the first use";
    EXPECT_EQ(successor.value()->userId, "id1");
    // 1000 + 5000 = 6000. Had the retry at 1060 stored or renewed the successor, this would be
    // 6060.
    EXPECT_EQ(successor.value()->expiresAt, 6000) << "it lives from the first use";
    EXPECT_EQ(successor.value()->usedAt, 0);
    EXPECT_FALSE(Rotate(*storage_, "other", 1000).value().has_value());

    // Tokens that are refused leave no successor behind.
    ASSERT_TRUE(storage_->StoreSession(SessionFor("id1", "revoked", 1000, 10'000)).ok());
    ASSERT_TRUE(storage_->RevokeRefreshToken("revoked").ok());
    // Expires at 1100 and is tried at exactly 1100 below, so a token is already dead in the second
    // it expires.
    ASSERT_TRUE(storage_->StoreSession(SessionFor("id1", "expired", 1000, 1100)).ok());
    // No account "ghost" exists. Storing its session still succeeds; the refusal comes when the
    // token is used.
    ASSERT_TRUE(storage_->StoreSession(SessionFor("ghost", "orphan", 1000, 10'000)).ok());
    for (const char* refused : {"revoked", "expired", "orphan"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(Rotate(*storage_, refused, 1100).value().has_value());
        // For the revoked and the expired token, a successor stored by the refused call would live
        // until 1100 + 5000 = 6100 and be found here.
        EXPECT_FALSE(Rotate(*storage_, refused + std::string(">"), 1100).value().has_value());
    }
}

TEST_P(StorageTest, StoringASessionDropsTheUsersSpentAndSurplusTokens) {
    ASSERT_TRUE(storage_->InsertAccount({"id1", "a@b.co", "", "h", 1}).ok());
    ASSERT_TRUE(storage_->InsertAccount({"id2", "c@b.co", "", "h", 1}).ok());
    ASSERT_TRUE(storage_->StoreSession(SessionFor("id1", "expired", 0, 100)).ok());
    ASSERT_TRUE(storage_->StoreSession(SessionFor("id1", "spent", 0, 900)).ok());
    ASSERT_TRUE(storage_->StoreSession(SessionFor("id2", "others", 0, 100)).ok());
    // With a lifetime of 0 the successor expires at 50. Otherwise it would still be live at 200
    // and compete with the tokens below for the three places.
    ASSERT_TRUE(Rotate(*storage_, "spent", 50, 0).value().has_value());  // its successor expires at once
    // The tokens expire at 1000 to 1003 in the order they are stored, so both orders agree on
    // which is newest, and the fourth store pushes out live0.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(
            storage_->StoreSession(SessionFor("id1", "live" + std::to_string(i), 200, 1000 + i)).ok());
    }
    EXPECT_FALSE(Rotate(*storage_, "expired", 200).value().has_value());
    // Used at 50, the token would be good for a retry until 110 if its row were still there. The
    // stores at 200 came after that grace and removed it.
    EXPECT_FALSE(Rotate(*storage_, "spent", 110).value().has_value()) << "dropped, though within the grace";
    EXPECT_FALSE(Rotate(*storage_, "live0", 200).value().has_value()) << "only the newest 3 are kept";
    for (const char* kept : {"live1", "live2", "live3"})
        EXPECT_TRUE(Rotate(*storage_, kept, 200).value().has_value()) << kept;
    // Asked at 50, before its expiry at 100, so the token is missing only if id1's stores had
    // pruned id2's rows too.
    EXPECT_TRUE(Rotate(*storage_, "others", 50).value().has_value()) << "another user's tokens are left alone";
}

TEST_P(StorageTest, AttemptsAreReservedInEveryBucketOrNoneAndTheOneThatFillsABucketLocksIt) {
    // A rule reads as attempts, window and lock, the last two in seconds. ReserveAttempt gives 0
    // when it has reserved, or else the time the lock ends: three attempts at 1000 fill "pair" and
    // lock it until 1000 + 600 = 1600.
    const LimitRule three{3, 60, 600}, ten{10, 60, 600};
    const std::vector<BucketRule> both{{"pair", three}, {"wide", ten}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReserveAttempt(*storage_, both, 1000).value(), 0) << i;
    EXPECT_EQ(ReserveAttempt(*storage_, both, 1001).value(), 1600) << "the third filled the pair's bucket";
    EXPECT_EQ(ReserveAttempt(*storage_, {{"wide", ten}}, 1001).value(), 0)
        << "the refused one reserved nothing";
    EXPECT_EQ(ReserveAttempt(*storage_, {{"pair", three}}, 1600).value(), 0) << "the lock ends";

    // The window opens at 2000 and lasts 60 seconds, so 2060 already belongs to the next one.
    EXPECT_EQ(ReserveAttempt(*storage_, {{"window", three}}, 2000).value(), 0);
    EXPECT_EQ(ReserveAttempt(*storage_, {{"window", three}}, 2000).value(), 0);
    EXPECT_EQ(ReserveAttempt(*storage_, {{"window", three}}, 2060).value(), 0) << "a new window starts";
    // Had the attempt at 2060 still counted in the old window, it would have been the third and
    // locked the bucket, and this call would give the lock's end instead of 0.
    EXPECT_EQ(ReserveAttempt(*storage_, {{"window", three}}, 2061).value(), 0);

    // A session settles what its sign-in reserved: the cleared bucket restarts, the released one gives one
    // back.
    auto session = SessionFor("id1", "t", 3000, 9000);
    session.counters = {Restarted("pair"), GivenBack("wide")};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(ReserveAttempt(*storage_, both, 3000).value(), 0);
    ASSERT_TRUE(storage_->StoreSession(session).ok());
    // After the restart these are the first and second attempts. Without it they would be the
    // third and fourth: the third would lock "pair" and the fourth would get 3000 + 600 = 3600.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReserveAttempt(*storage_, {{"pair", three}}, 3000).value(), 0) << i;
}

// Calls ChangeCountersUnlessHeld directly, without the rules ReserveAttempt builds on. Since a
// call returns no count, the tests read counts indirectly, by asking for a hold at a given count
// and checking whether the next call is refused.
TEST_P(StorageTest, CountersMakeEveryChangeInOrderOrNoneWhileOneIsHeld) {
    const auto change = [](std::string key, std::int64_t add, std::optional<std::int64_t> restartBefore = {},
                           std::optional<std::int64_t> holdAt = {}) {
        CounterChange c;
        c.key = std::move(key);
        c.add = add;
        c.restartIfStartedBefore = restartBefore;
        c.holdAtCount = holdAt;
        // Takes effect only together with holdAtCount; a change without that leaves its counter
        // free, whatever this says.
        c.holdUntil = 999;
        return c;
    };
    // Gives 0 when all the changes were made, or the end of the hold that stopped them, in which
    // case none was.
    const auto apply = [&](std::vector<CounterChange> changes, std::int64_t now) {
        return storage_->ChangeCountersUnlessHeld(changes, now).value();
    };
    // A give-back to a missing counter makes none: the window starts with the first count.
    EXPECT_EQ(apply({change("late", -1)}, 100), 0);
    EXPECT_EQ(apply({change("late", 1, 50)}, 200), 0);
    // Had the give-back at 100 created a counter, its window would have started before 150 and
    // restarted here with a count of 1. The count of 2 that holds it proves the start was 200.
    EXPECT_EQ(apply({change("late", 1, 150, 2)}, 210), 0) << "its window started at 200, not before 150";
    EXPECT_EQ(apply({change("late", 1)}, 220), 999) << "the second count held it";

    // A count never goes below 0.
    EXPECT_EQ(apply({change("floor", 1)}, 100), 0);
    EXPECT_EQ(apply({change("floor", -1), change("floor", -1)}, 100), 0);
    // The two give-backs took 1 down to 0 and left it there. Had it reached -1, this count would
    // give 0, miss the hold at 1, and the next call would not be refused.
    EXPECT_EQ(apply({change("floor", 1, {}, 1)}, 100), 0);
    EXPECT_EQ(apply({change("floor", 1)}, 100), 999);

    // A window that started before the restart time counts from 0 again.
    EXPECT_EQ(apply({change("window", 1)}, 100), 0);
    // The window began at 100, before 101, so it restarts at 300 with a count of 1. The next call
    // finds a start of 300, does not restart, and reaches 2.
    EXPECT_EQ(apply({change("window", 1, 101, 2)}, 300), 0) << "restarted, so this is its first count";
    EXPECT_EQ(apply({change("window", 1, 101, 2)}, 301), 0) << "the second fills it and holds it";
    // "window" is held until 999, so "other" must stay uncounted too, although nothing holds it.
    // The next two calls check that.
    EXPECT_EQ(apply({change("window", 1), change("other", 1)}, 998), 999);
    EXPECT_EQ(apply({change("other", 1, {}, 2)}, 998), 0);
    EXPECT_EQ(apply({change("other", 1)}, 998), 0) << "the refused call changed none, so one count held nothing";
    EXPECT_EQ(apply({change("window", 1)}, 999), 0) << "the hold is over at its end";
}

TEST_P(StorageTest, OwnedWritesNeedTheAccountAndStayWithinTheQuota) {
    ASSERT_TRUE(storage_->InsertAccount({"u1", "q@b.co", "", "h", 1}).ok());
    // The owner names the account, the root of its area and the quota. The three values of 60
    // characters come to 180, yet the third is refused at 200, so the quota counts more than the
    // values' own text.
    const TreeOwner owner{"u1", "/Users/u1", 200};
    const auto write = [&](const std::string& path, const json& value) {
        const auto segments = SplitPath(path);
        return storage_->ReplaceSubtree(segments, FlattenValue(PathKey(segments), value), owner);
    };
    ASSERT_TRUE(write("Users/u1", {{"a", std::string(60, 'x')}}).ok());
    ASSERT_TRUE(write("Users/u1/b", std::string(60, 'y')).ok());
    const auto over = write("Users/u1/c", std::string(60, 'z'));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().code, ErrorCode::QuotaExceeded);
    EXPECT_EQ(Get("Users/u1/c"), nullptr) << "the refused write left nothing";
    // The old value's size is credited when a row is replaced: "a" shrinks from 60 characters to
    // 5, and that makes the room which "c" lacked a moment ago.
    EXPECT_TRUE(write("Users/u1/a", "short").ok()) << "a write that shrinks the area is fine";
    EXPECT_TRUE(write("Users/u1/c", std::string(60, 'z')).ok()) << "the room it freed is usable";

    ASSERT_TRUE(storage_->DeleteAccount("u1").ok());
    // The owner passed is the same as before, so the refusal shows that the account is looked up
    // for each write and not remembered from an earlier one.
    const auto gone = write("Users/u1/d", 1);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code, ErrorCode::InvalidToken);
}

TEST_P(StorageTest, ParallelSignInsToOneAccountReserveAndSettleWithoutFailing) {
    // Each thread reserves and settles as a sign-in does: counters that one session clears while
    // another's reservation makes them again, the user's tokens pruned by several at once.
    ASSERT_TRUE(storage_->InsertAccount({"u1", "p@b.co", "", "h", 1}).ok());
    // Eight threads with twelve rounds make 96 reservations, far below 1000. No bucket can fill,
    // so an answer other than 0 counts as a failure.
    const LimitRule roomy{1000, 60, 900};
    const std::vector<BucketRule> rules{{"pair", roomy}, {"account", roomy}, {"address", roomy}};
    constexpr int kThreads = 8;
    constexpr int kRounds = 12;
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread's number is captured by value because the loop changes `t` while the threads
        // already run; the rest is shared by reference and outlives the joins below.
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                const auto reserved = ReserveAttempt(*storage_, rules, 1000);
                if (!reserved.ok() || reserved.value() != 0) ++failed;
                NewSession session;
                // Unique names keep the inserts from clashing, and expiry at 5000 keeps the tokens
                // live at 1000. What the threads do contend for is the pruning to three tokens of
                // the one user.
                session.token = {"t" + std::to_string(t) + "-" + std::to_string(round), "u1", 5000, 0};
                session.now = 1000;
                session.graceSeconds = 60;
                session.maxTokens = 3;
                session.counters = {Restarted("pair"), Restarted("account"), GivenBack("address")};
                if (!storage_->StoreSession(session).ok()) ++failed;
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed, 0);
}

// Writes with different fates may be handled together, so an answer could leak from one to
// another. Each user writes to an area of its own, which makes the right answer depend on `i`
// alone.
TEST_P(StorageTest, WritesArrivingTogetherSucceedOrFailEachOnItsOwn) {
    // Users by i % 3: 0 write within their quota, 1 past it, 2 have lost their account.
    constexpr int kUsers = 12;
    constexpr int kRounds = 6;
    const auto user = [](int i) { return "u" + std::to_string(i); };
    for (int i = 0; i < kUsers; ++i) {
        ASSERT_TRUE(storage_->InsertAccount({user(i), user(i) + "@b.co", "", "h", 1}).ok());
        if (i % 3 == 2) {
            ASSERT_TRUE(storage_->DeleteAccount(user(i)).ok());
        }
    }
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kUsers; ++i) {
        threads.emplace_back([&, i] {
            // A value of 500 characters breaks the 400 quota by itself. Six values of 20 make 120,
            // which leaves room for whatever else the quota counts.
            const TreeOwner owner{user(i), "/Users/" + user(i), 400};
            const std::string value(i % 3 == 1 ? 500 : 20, 'x');
            const std::string expected = i % 3 == 0   ? "ok"
                                         : i % 3 == 1 ? std::string(ErrorName(ErrorCode::QuotaExceeded))
                                                      : std::string(ErrorName(ErrorCode::InvalidToken));
            while (!go) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                const auto segments = SplitPath("Users/" + user(i) + "/r" + std::to_string(round));
                const auto status = storage_->ReplaceSubtree(segments, FlattenValue(PathKey(segments), value), owner);
                if ((status.ok() ? "ok" : std::string(ErrorName(status.error().code))) != expected) ++wrong;
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    for (int i = 0; i < kUsers; ++i) {
        json expected = nullptr;
        // Users who must have failed skip the loop and keep the null that an empty area reads as.
        // For the others, the first assignment by key turns the null into an object.
        for (int round = 0; i % 3 == 0 && round < kRounds; ++round)
            expected["r" + std::to_string(round)] = std::string(20, 'x');
        EXPECT_EQ(Get("Users/" + user(i)), expected) << user(i);
    }
}

// Triggers that fail chosen writes: sign-ups of an address starting "doomed" and tree writes ending
// in "/doomed" lose their whole transaction (on SQLite as a full disk or an I/O error takes it; on
// PostgreSQL at the commit, where the whole group fails), those ending in "/broken" only themselves.
std::string InjectedFaults(testing::Backend backend) {
    // In SQLite, RAISE(ROLLBACK) ends the whole open transaction, including writes that had
    // already succeeded in it, while RAISE(ABORT) undoes just the failing statement.
    if (backend == testing::Backend::Sqlite) {
        return R"sql(
        CREATE TRIGGER fault_account BEFORE INSERT ON accounts WHEN NEW.email LIKE 'doomed%'
          BEGIN SELECT RAISE(ROLLBACK, 'injected fault'); END;
        CREATE TRIGGER fault_node BEFORE INSERT ON nodes WHEN NEW.path LIKE '%/doomed'
          BEGIN SELECT RAISE(ROLLBACK, 'injected fault'); END;
        CREATE TRIGGER fault_node_alone BEFORE INSERT ON nodes WHEN NEW.path LIKE '%/broken'
          BEGIN SELECT RAISE(ABORT, 'injected fault'); END;)sql";
    }
    // An initially deferred constraint trigger runs at the commit, when the statements of the
    // transaction have already reported success. The BEFORE triggers raise within the statement
    // that fires them.
    return R"sql(
        CREATE FUNCTION injected_fault() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'injected fault'; END $$;
        CREATE TRIGGER fault_account BEFORE INSERT ON accounts FOR EACH ROW WHEN (NEW.email LIKE 'doomed%')
          EXECUTE FUNCTION injected_fault();
        CREATE CONSTRAINT TRIGGER fault_node AFTER INSERT OR UPDATE ON nodes DEFERRABLE INITIALLY DEFERRED
          FOR EACH ROW WHEN (NEW.path LIKE '%/doomed') EXECUTE FUNCTION injected_fault();
        CREATE TRIGGER fault_node_alone BEFORE INSERT OR UPDATE ON nodes FOR EACH ROW WHEN (NEW.path LIKE '%/broken')
          EXECUTE FUNCTION injected_fault();)sql";
}

TEST_P(StorageTest, AFaultInOneWriteOfAGroupLeavesEveryAnswerAsTheDiskHasIt) {
    database().ExecSql(InjectedFaults(GetParam()));
    // Thread 0 writes what fails with its transaction, thread 1 what fails alone, the others what
    // succeeds; every tree write goes to one writer, so they meet in groups.
    constexpr int kThreads = 12;
    constexpr int kRounds = 8;
    const auto role = [](int thread) { return thread == 0 ? "doomed" : thread == 1 ? "broken" : "fine"; };
    const auto email = [&](int t, int r) {
        return std::string(role(t)) + "-" + std::to_string(t) + "-" + std::to_string(r) + "@b.co";
    };
    const auto path = [&](int t, int r) {
        return "Group/shared/t" + std::to_string(t) + "r" + std::to_string(r) + "/" + role(t);
    };
    // Each thread fills an inner vector of its own. The bits of one vector<bool> share words, so
    // threads writing to the same one would race.
    std::vector<std::vector<bool>> signedUp(kThreads, std::vector<bool>(kRounds));
    std::vector<std::vector<bool>> written(kThreads, std::vector<bool>(kRounds));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r) {
                const auto id = "u" + std::to_string(t) + "-" + std::to_string(r);
                // Answers are recorded here and judged after the joins, because a sound write may
                // fail along with its group. What must hold is that each answer matches what is
                // stored.
                signedUp[t][r] = storage_->InsertAccount({id, email(t, r), "", "h", 1}).ok();
                const auto segments = SplitPath(path(t, r));
                written[t][r] = storage_->ReplaceSubtree(segments, FlattenValue(PathKey(segments), "x")).ok();
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();

    int stored = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int r = 0; r < kRounds; ++r) {
            SCOPED_TRACE(path(t, r));
            const bool accountThere = storage_->FindAccountByEmail(email(t, r)).value().has_value();
            EXPECT_EQ(signedUp[t][r], accountThere) << "the sign-up's answer";
            EXPECT_EQ(written[t][r], !storage_->ReadSubtree(SplitPath(path(t, r))).value().empty()) << "the write's answer";
            if (t == 0) {
                // The trigger refuses every "doomed" address, so thread 0 can have no account,
                // whichever group its sign-ups fell into.
                EXPECT_FALSE(accountThere);
            } else if (!accountThere) {
                // A new id with the same email goes in only if the failed sign-up left no row
                // behind, since emails are unique.
                EXPECT_TRUE(storage_->InsertAccount({"again" + email(t, r), email(t, r), "", "h", 1}).ok())
                    << "a sign-up told it failed can be made again";
            }
            if (t <= 1) {
                EXPECT_FALSE(written[t][r]) << "the injected fault fails it";
            } else {
                // These writes may fail with a group that also held a doomed one, so they are
                // counted rather than required.
                stored += written[t][r];
            }
        }
    }
    // Without this, a storage that refused every write would pass, as its answers would match an
    // empty disk.
    EXPECT_GT(stored, 0);
}

struct TreeCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> sets;  // path, JSON text, in order
    std::string readPath;
    std::string expected;
};

// GoogleTest finds this by argument type and prints the case's name on failure instead of a dump
// of its bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// The names become part of test names, so they must stay unique and use letters, digits or
// underscores. The siblings of "u1" are picked to sort on both sides of "u1/": "!" comes before
// "/" and "0" after it, so a delete whose key range is too wide on either side would take one with
// it.
const std::vector<TreeCase> kTreeCases = {
    {"SubtreeOfARecord",
     {{"Users/u1", R"({"name":"n","email":"e","userid":"u1"})"}},
     "Users/u1",
     R"({"name":"n","email":"e","userid":"u1"})"},
    {"WholeParent",
     {{"Users/u1", R"({"name":"n"})"}, {"Users/u2", R"({"name":"m"})"}},
     "Users",
     R"({"u1":{"name":"n"},"u2":{"name":"m"}})"},
    {"Leaf", {{"Users/u1", R"({"name":"a\"b\\c"})"}}, "Users/u1/name", R"("a\"b\\c")"},
    {"Missing", {{"Users/u1", R"({"name":"n"})"}}, "Users/u2", "null"},
    {"BelowALeafIsNull", {{"Users/u1", R"({"name":"n"})"}}, "Users/u1/name/x", "null"},
    {"SetReplacesEverythingBelow",
     {{"Users/u1", R"({"a":1,"withdraw":{"coin":"1"}})"}, {"Users/u1", R"({"b":2})"}},
     "Users/u1",
     R"({"b":2})"},
    {"RegistrationDropsAnEarlierRequest",
     {{"Users/u1/withdraw", R"({"number":"1","coin":"10000"})"}, {"Users/u1", R"({"name":"n"})"}},
     "Users/u1",
     R"({"name":"n"})"},
    {"SecondRequestReplacesTheFirst",
     {{"Users/u1", R"({"name":"n"})"},
      {"Users/u1/withdraw", R"({"number":"017","coin":"10000"})"},
      {"Users/u1/withdraw", R"({"number":"p@q.r","coin":"12000"})"}},
     "Users/u1",
     R"({"name":"n","withdraw":{"number":"p@q.r","coin":"12000"}})"},
    {"WritingBelowAScalarMakesItAnObject",
     {{"Users/u1", R"("scalar")"}, {"Users/u1/w", "1"}},
     "Users/u1",
     R"({"w":1})"},
    {"WritingBelowAnArrayMakesItAnObject",
     {{"Users/u1", "[1,2]"}, {"Users/u1/x", "3"}},
     "Users/u1",
     R"({"0":1,"1":2,"x":3})"},
    {"NullDeletes",
     {{"Users/u1", R"({"name":"n","email":"e"})"}, {"Users/u1/name", "null"}},
     "Users/u1",
     R"({"email":"e"})"},
    {"SiblingWithTheSamePrefixIsUntouched",
     {{"Users/u1", R"({"a":1})"}, {"Users/u10", R"({"b":2})"}, {"Users/u1!", "3"}, {"Users/u1", "null"}},
     "Users",
     R"({"u10":{"b":2},"u1!":3})"},
    {"EmptyContainersSurvive", {{"Users/u1", R"({"o":{},"a":[]})"}}, "Users/u1", R"({"o":{},"a":[]})"},
};

// Pairs every tree case with every backend.
class TreeSemanticsByBackend : public ::testing::TestWithParam<std::tuple<testing::Backend, TreeCase>> {};

TEST_P(TreeSemanticsByBackend, ReadsBackWhatTheSetsLeft) {
    const auto& [backend, c] = GetParam();
    // This suite does not derive from BackendTest, so it has to check for itself that the backend
    // can be reached, and does so before making a database.
    if (auto why = testing::TestStorage::UnavailableReason(backend); !why.empty()) LUDO_SKIP_UNLESS_CI(why);
    testing::TestStorage database(backend);
    // Declared after `database`, so the storage is destroyed first, while the database it works on
    // still exists.
    auto storage = database.Open();
    for (const auto& [path, text] : c.sets) {
        const auto segments = SplitPath(path);
        ASSERT_TRUE(
            storage->ReplaceSubtree(segments, FlattenValue(PathKey(segments), json::parse(text))).ok());
    }
    const auto segments = SplitPath(c.readPath);
    auto rows = storage->ReadSubtree(segments);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    // Both sides are compared as parsed values, so spacing and the order of object keys in the
    // expected text do not matter.
    EXPECT_EQ(AssembleValue(PathKey(segments), rows.value()), json::parse(c.expected));
}

// Two backends with thirteen cases make 26 tests, each on a database of its own, so no case sees
// what another one wrote.
INSTANTIATE_TEST_SUITE_P(Cases, TreeSemanticsByBackend,
                         ::testing::Combine(::testing::Values(testing::Backend::Sqlite,
                                                              testing::Backend::Postgres),
                                            ::testing::ValuesIn(kTreeCases)),
                         [](const auto& info) {
                             return testing::BackendName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_P(StorageTest, RowsKeepTheTimeOfTheWriteThatStoredThem) {
    const auto write = [&](const std::string& path, const json& value, std::optional<std::int64_t> at) {
        const auto segments = SplitPath(path);
        auto rows = FlattenValue(PathKey(segments), value);
        // One write stamps all of its rows with the same time, containers as well as leaves.
        for (auto& row : rows) row.writtenAt = at;
        ASSERT_TRUE(storage_->ReplaceSubtree(segments, rows).ok());
    };
    write("Users/u1", {{"name", "n"}, {"withdraw", {{"number", "1"}, {"coin", "2"}}}}, 100);
    // Replaces one leaf below rows stored at 100. Their times must stay as they are, since a newer
    // child does not touch its parents.
    write("Users/u1/withdraw/coin", "3", 200);
    write("Users/u2", {{"name", "m"}}, std::nullopt);
    auto rows = storage_->ReadSubtree({"Users"});
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    std::map<std::string, std::optional<std::int64_t>> times;
    for (const auto& row : rows.value()) times[row.key] = row.writtenAt;
    const std::map<std::string, std::optional<std::int64_t>> expected = {
        {"/Users/u1", 100},
        {"/Users/u1/name", 100},
        {"/Users/u1/withdraw", 100},
        {"/Users/u1/withdraw/number", 100},
        {"/Users/u1/withdraw/coin", 200},  // rewritten alone
        {"/Users/u2", std::nullopt},       // stored without a time, as rows from before times were kept
        {"/Users/u2/name", std::nullopt}};
    // The maps must match exactly: there is no row for "/Users" itself, as nothing was written
    // there, and a missing time must come back as missing, not as 0.
    EXPECT_EQ(times, expected);
}

TEST_P(StorageTest, ASmallReadGivesTheWholeSubtreeOrNothing) {
    Set("Users/u1", {{"a", 1}, {"b", {{"c", 2}}}});  // four rows: u1, a, b, b/c
    Set("Users/u10", {{"x", 1}});                    // neighbours by prefix, not below u1,
    Set("Users/u1-x", {{"y", 1}});                   // one sorting between u1 and u1/...
    Set("Users/u1!", 3);
    struct Case {
        std::string path;
        std::size_t maxRows;
        // Too big and empty are different answers: a missing subtree has zero rows, fits even a
        // limit of 0, and gives null as its value.
        std::optional<json> expected;  // nothing: too big
    };
    // The limit is inclusive: the four rows of u1 fit a limit of 4 and not one of 3. A neighbour
    // wrongly counted as below u1 would push the exact limit of 4 over.
    const std::vector<Case> cases = {
        {"Users/u1", 4, json{{"a", 1}, {"b", {{"c", 2}}}}},
        {"Users/u1", 100, json{{"a", 1}, {"b", {{"c", 2}}}}},
        {"Users/u1", 3, std::nullopt},
        {"Users/u1", 0, std::nullopt},
        {"Users/u1/b/c", 1, json(2)},
        {"Users/nobody", 0, json()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " at most " + std::to_string(c.maxRows));
        const auto segments = SplitPath(c.path);
        auto rows = storage_->ReadSmallSubtree(segments, c.maxRows);
        ASSERT_TRUE(rows.ok()) << rows.error().message;
        ASSERT_EQ(rows->has_value(), c.expected.has_value());
        if (c.expected) {
            // The first star opens the result and the second the optional inside it; the checks
            // above make both valid here.
            EXPECT_EQ(AssembleValue(PathKey(segments), **rows), *c.expected);
        }
    }
}

TEST_P(StorageTest, ConcurrentWholeValueWritesAreNeverSeenHalfDone) {
    constexpr int kWriters = 4;
    constexpr int kRounds = 15;
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            // Each thread opens a storage of its own, so whole writes must hold together between
            // separate storages and not just within one.
            auto storage = OpenStorage();
            for (int round = 0; round < kRounds; ++round) {
                // The writer's number stands once in "writer" and six times in "items", so rows
                // mixed from two writes show up as a mismatch between the two.
                Set(*storage, "Users/shared",
                    json{{"writer", w}, {"items", json::array({w, w, w, w, w, w})}});
                Set(*storage, "Users/own" + std::to_string(w), json{{"round", round}});
            }
        });
    }
    std::thread reader([&] {
        auto storage = OpenStorage();
        while (writing) {
            const auto value = Get(*storage, "Users/shared");
            // The reader may run before the first write has landed; finding nothing then is not a
            // torn value.
            if (value.is_null()) continue;
            // A missing "writer" reads as -1, which no writer stores in its items, so a value
            // without that row counts as torn too.
            const auto writer = value.value("writer", -1);
            if (value["items"] != json::array({writer, writer, writer, writer, writer, writer})) ++torn;
        }
    });
    for (auto& t : threads) t.join();
    // Cleared after the writers are joined, so the reader runs as long as they do, and before its
    // own join, which would otherwise never return.
    writing = false;
    reader.join();
    EXPECT_EQ(torn, 0);
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(Get("Users/own" + std::to_string(w)), json({{"round", kRounds - 1}}));
}

LUDO_INSTANTIATE_FOR_BACKENDS(StorageTest);

TEST(SqliteUpgrade, RefreshTokensOfAnOlderDatabaseKeepTheirState) {
    testing::TempDir dir;
    const auto file = dir.path() / "old.db";
    {
        // The tables as databases made before tokens had a use time hold them.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // This older table keeps a 0 or 1 in "used" instead of a time of use, so the upgrade has
        // to carry both states over.
        ASSERT_EQ(sqlite3_exec(db, R"sql(
        CREATE TABLE refresh_tokens(token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL,
                                    used INTEGER NOT NULL DEFAULT 0);
        INSERT INTO refresh_tokens VALUES('unused', 'u1', 5000, 0), ('spent', 'u1', 5000, 1);)sql",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The raw connection is closed before the storage opens the file, so OpenSqliteStorage
        // meets a finished database that holds just this one table.
        sqlite3_close(db);
    }
    auto storage = OpenSqliteStorage(file);
    // A token without an account is refused when used, so "unused" needs its user u1 to exist
    // before it can be rotated.
    ASSERT_TRUE(storage->InsertAccount({"u1", "a@b.co", "", "h", 1}).ok());
    EXPECT_TRUE(Rotate(*storage, "unused", 100).value().has_value());
    // Its expiry at 5000 is still far off, so the refusal comes from the old mark alone, which
    // counts as a use whose grace has ended.
    EXPECT_FALSE(Rotate(*storage, "spent", 100).value().has_value());
}

}  // namespace
}  // namespace ludo::service
