/*
 * Runs GroupCommit on a real SQLite file and checks that what each caller is told agrees with the
 * rows on disk when a write in the group fails. Both tests work alike: a trigger fails the insert
 * of "doomed", one write blocks inside the writer, and the others are queued behind it one by one.
 * A promise then lets the writer go on with the queue in a known order. Answers are read after all
 * callers are joined, and Stored looks for the rows through a connection of its own.
 */
#include "server/sqlite/group_commit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "server/core/deadline.h"
#include "test_storage.h"

namespace ludo::service::sqlite {
namespace {

// How the trigger on the doomed row fails its write, in what SQLite then takes back.
struct FaultCase {
    std::string name;
    std::string raise;
    // RAISE(ROLLBACK) ends the whole transaction, undoing the writes that came before it in the
    // group. ABORT and FAIL stop only the failing statement and leave the transaction open.
    bool takesTheTransaction;  // as a full disk or an I/O error may
};

// GoogleTest finds this by its name and uses it to show the parameter in its messages.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class GroupCommitFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The work holds its own copy of the email, so it can be run later, on another thread or more than
// once. A duplicate comes back as an error status, while the trigger's fault arrives as an
// exception.
GroupCommit::Work SignUp(const std::string& email) {
    return [email](Connection& c) -> Status {
        if (!c.Prepare("INSERT INTO accounts(email) VALUES(?1)").Bind(1, email).RunUnlessDuplicate())
            return MakeError(ErrorCode::EmailAlreadyInUse, email + " is taken");
        return Ok{};
    };
}

// The answer of one write: ok, or why not (an exception the writer passed on counts as a failure).
std::string Answer(GroupCommit& commit, const GroupCommit::Work& work) {
    try {
        const auto status = commit.Run(work);
        return status.ok() ? "ok" : status.error().message;
    } catch (const std::exception& ex) {
        return ex.what();
    }
}

// A separate connection sees only what has been committed, so a row still inside the writer's open
// transaction does not count as stored.
bool Stored(const std::filesystem::path& file, const std::string& email) {
    Connection reader(file);
    return reader.Prepare("SELECT 1 FROM accounts WHERE email = ?1").Bind(1, email).Step();
}

TEST_P(GroupCommitFaultTest, EveryWriteOfTheGroupIsAnsweredAsTheDiskHasIt) {
    testing::TempDir dir;
    const auto file = dir.path() / "group.db";
    auto writer = std::make_unique<Connection>(file);
    writer->Exec("CREATE TABLE accounts(email TEXT PRIMARY KEY)");
    writer->Exec(("CREATE TRIGGER fault BEFORE INSERT ON accounts WHEN NEW.email = 'doomed' BEGIN SELECT " +
                  GetParam().raise + "; END")
                     .c_str());
    GroupCommit commit(std::move(writer));
    // Stored ahead of the group, so that the group's first write fails as a duplicate, without any
    // fault in the database.
    ASSERT_EQ(Answer(commit, SignUp("taken")), "ok");

    // The writer holds one write while the group lines up behind it, in this order.
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> holding{false};
    const auto held = [&](Connection& c) {
        // Set from inside the work: once it is true the writer is busy here, and whatever is sent
        // next has to queue.
        holding = true;
        released.wait();
        return SignUp("held")(c);
    };
    const std::vector<std::string> group = {"taken", "before", "doomed", "after", "last"};
    std::vector<std::string> answers(group.size());
    std::vector<std::thread> callers;
    callers.emplace_back([&] { EXPECT_EQ(Answer(commit, held), "ok"); });
    while (!holding) std::this_thread::yield();
    // Each caller starts only after the one before it is seen waiting, which fixes the queue's
    // order; threads started all at once could line up in any order and the indexes below would
    // mean nothing.
    for (std::size_t i = 0; i < group.size(); ++i) {
        callers.emplace_back([&, i] { answers[i] = Answer(commit, SignUp(group[i])); });
        while (commit.Waiting() < i + 1) std::this_thread::yield();
    }
    release.set_value();
    for (auto& caller : callers) caller.join();

    EXPECT_EQ(answers[0], "taken is taken") << "a write that failed on its own keeps its reason";
    for (std::size_t i = 1; i < group.size(); ++i) {
        SCOPED_TRACE(group[i] + " was answered: " + answers[i]);
        // This must hold in both directions: a write answered "ok" has its row, and one told it
        // failed has none. For "before" under ROLLBACK either answer passes, as long as the disk
        // agrees.
        EXPECT_EQ(answers[i] == "ok", Stored(file, group[i]));
        if (answers[i] != "ok" && group[i] != "doomed") {
            // Had the first attempt left its row behind, this one would be answered "before is
            // taken". "doomed" is left out because the trigger would fail it again.
            EXPECT_EQ(Answer(commit, SignUp(group[i])), "ok") << "a write told it failed can be made again";
        }
    }
    EXPECT_NE(answers[2], "ok");
    EXPECT_EQ(answers[3], "ok") << "the writes after the fault are kept";
    EXPECT_EQ(answers[4], "ok");
    // With the transaction still open after the fault, nothing undid "before", so it has no reason
    // to fail.
    if (!GetParam().takesTheTransaction) {
        EXPECT_EQ(answers[1], "ok");
    }
}

// A write whose request's deadline passed while it waited behind others is never run, also when
// it comes after a write that made SQLite roll the group's transaction back (the rest of the
// group then runs in a transaction of its own); the writes around it are stored.
TEST(GroupCommitDeadlineTest, AWritePastItsDeadlineIsNeverRunAlsoWhenItsGroupRunsAgain) {
    testing::TempDir dir;
    const auto file = dir.path() / "group.db";
    auto writer = std::make_unique<Connection>(file);
    writer->Exec("CREATE TABLE accounts(email TEXT PRIMARY KEY)");
    writer->Exec(
        "CREATE TRIGGER fault BEFORE INSERT ON accounts WHEN NEW.email = 'doomed' BEGIN SELECT "
        "RAISE(ROLLBACK, 'injected fault'); END");
    GroupCommit commit(std::move(writer));

    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> holding{false};
    const auto held = [&](Connection& c) {
        holding = true;
        released.wait();
        return SignUp("held")(c);
    };
    // Looking for the row is not enough: a write that ran and was then rolled back leaves none
    // either. The flag tells the two apart.
    std::atomic<bool> expiredRan{false};
    const GroupCommit::Work expired = [&](Connection& c) {
        expiredRan = true;
        return SignUp("expired")(c);
    };
    // Fixed before the callers start, and the writer is released only once this time has passed,
    // so "expired" is still queued when its deadline goes by.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    struct Queued {
        std::string name;
        const GroupCommit::Work* work;
        std::optional<Deadline> deadline;
    };
    const auto doomed = SignUp("doomed"), after = SignUp("after");
    // "expired" comes right after the write that rolls the transaction back, so its deadline must
    // also be respected when the rest of the group is run afresh.
    const std::vector<Queued> group = {{"doomed", &doomed, std::nullopt}, {"expired", &expired, deadline},
                                       {"after", &after, std::nullopt}};
    std::vector<Status> answers(group.size(), Status(Ok{}));
    std::vector<std::thread> callers;
    callers.emplace_back([&] { EXPECT_EQ(Answer(commit, held), "ok"); });
    while (!holding) std::this_thread::yield();
    for (std::size_t i = 0; i < group.size(); ++i) {
        callers.emplace_back([&, i] {
            // Run takes no deadline as an argument; the scope around the call supplies it, and the
            // other two writes have none.
            const DeadlineScope scope(group[i].deadline);
            // An exception that left the thread's function would end the whole test program, so it
            // is turned into a status here.
            try {
                answers[i] = commit.Run(*group[i].work);
            } catch (const std::exception& ex) {  // the fault, passed on
                answers[i] = MakeError(ErrorCode::StorageFailure, ex.what());
            }
        });
        while (commit.Waiting() < i + 1) std::this_thread::yield();
    }
    while (std::chrono::steady_clock::now() <= deadline) std::this_thread::yield();
    release.set_value();
    for (auto& caller : callers) caller.join();

    EXPECT_FALSE(answers[0].ok());
    ASSERT_FALSE(answers[1].ok());
    // The code shows why it failed: the injected fault would have been recorded as StorageFailure
    // by the catch above.
    EXPECT_EQ(answers[1].error().code, ErrorCode::Unavailable);
    EXPECT_FALSE(expiredRan) << "never run";
    EXPECT_FALSE(Stored(file, "expired"));
    EXPECT_TRUE(answers[2].ok()) << answers[2].error().message;
    EXPECT_TRUE(Stored(file, "after"));
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Faults, GroupCommitFaultTest,
                         ::testing::Values(FaultCase{"Rollback", "RAISE(ROLLBACK, 'injected fault')", true},
                                           FaultCase{"Abort", "RAISE(ABORT, 'injected fault')", false},
                                           FaultCase{"Fail", "RAISE(FAIL, 'injected fault')", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ludo::service::sqlite
