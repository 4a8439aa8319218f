#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backend_fixture.h"
#include "server/core/deadline.h"
#include "server/core/storage.h"
#include "server/core/write_terms.h"

namespace ludo::service {
namespace {

using nlohmann::json;
using testing::BackendTest;

WriteTerms Arrived(std::int64_t millis, std::string key = {}, std::string fingerprint = {},
                   std::int64_t forgetBefore = 0) {
    return WriteTerms{millis, true, std::move(key), std::move(fingerprint), forgetBefore};
}

class WriteOrderTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        storage_ = OpenStorage();
        for (const char* id : {"u1", "u2"})
            ASSERT_TRUE(storage_->InsertAccount({id, std::string(id) + "@example.com", "", "h", 1}).ok());
    }

    Status Write(const std::string& path, const json& value, const std::optional<WriteTerms>& terms,
                 const std::string& user = "u1", std::int64_t quota = 1 << 20) {
        const auto segments = SplitPath(path);
        const TreeOwner owner{user, "/Users/" + user, quota};
        if (!terms) return storage_->ReplaceSubtree(segments, FlattenValue(PathKey(segments), value), owner);
        const WriteTermsScope scope(*terms);
        return storage_->ReplaceSubtree(segments, FlattenValue(PathKey(segments), value), owner);
    }

    json Get(const std::string& path) {
        const auto segments = SplitPath(path);
        auto rows = storage_->ReadSubtree(segments);
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        return rows.ok() ? AssembleValue(PathKey(segments), rows.value()) : json();
    }

    static std::optional<ErrorCode> CodeOf(const Status& s) {
        return s.ok() ? std::nullopt : std::optional(s.error().code);
    }

    std::unique_ptr<Storage> storage_;
};

// A write that reaches the database after one that arrived later (held by a frozen node, say)
// is refused wherever their paths meet: on the same node, above it or below it, and also after
// the newer write deleted the node. Paths that do not meet are not held up.
TEST_P(WriteOrderTest, ALateWriteIsRefusedWhereverItMeetsANewerOne) {
    struct Case {
        std::string name, newer;
        json newerValue;
        std::string late;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"same", "a", "new", "a", true},
        {"above", "a/b", "new", "a", true},
        {"below", "a", json{{"b", "new"}}, "a/b", true},
        {"deleted", "a", nullptr, "a", true},
        {"deletedAbove", "a", nullptr, "a/b", true},
        {"sibling", "a", "new", "b", false},
        {"prefixNeighbour", "a", "new", "ab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = "Users/u1/" + c.name + "/";
        ASSERT_TRUE(Write(base + "a", json{{"b", "old"}}, Arrived(500)).ok());
        ASSERT_TRUE(Write(base + c.newer, c.newerValue, Arrived(2000)).ok());
        const auto before = Get("Users/u1/" + c.name);
        const auto late = Write(base + c.late, "late", Arrived(1000));
        if (!c.refused) {
            EXPECT_TRUE(late.ok()) << late.error().message;
            continue;
        }
        ASSERT_EQ(CodeOf(late), ErrorCode::StaleWrite);
        EXPECT_EQ(Get("Users/u1/" + c.name), before) << "the refused write changed nothing";
    }
}

TEST_P(WriteOrderTest, WritesArrivingTogetherOrUnorderedAreTaken) {
    ASSERT_TRUE(Write("Users/u1/a", 1, Arrived(2000)).ok());
    EXPECT_TRUE(Write("Users/u1/a", 2, Arrived(2000)).ok()) << "the same arrival is not late";
    EXPECT_TRUE(Write("Users/u1/a", 3, std::nullopt).ok()) << "a write no request made is not ordered";
    EXPECT_EQ(Get("Users/u1/a"), 3);
    // ... but it orders the requests' writes after it: it arrived now.
    EXPECT_EQ(CodeOf(Write("Users/u1/a", 4, Arrived(2001))), ErrorCode::StaleWrite);
}

TEST_P(WriteOrderTest, MarksPastTheWindowAreForgottenAsTheOwnerWritesOn) {
    ASSERT_TRUE(Write("Users/u1/a", "new", Arrived(2000)).ok());
    ASSERT_EQ(CodeOf(Write("Users/u1/a", "late", Arrived(1000))), ErrorCode::StaleWrite);
    // A later write of the owner forgets marks older than its window; another owner's stay.
    ASSERT_TRUE(Write("Users/u2/a", "new", Arrived(2000)).ok());
    ASSERT_TRUE(Write("Users/u1/b", 1, Arrived(9000, {}, {}, 3000)).ok());
    EXPECT_TRUE(Write("Users/u1/a", "late", Arrived(1000)).ok());
    EXPECT_EQ(CodeOf(Write("Users/u2/a", "late", Arrived(1000), "u2")), ErrorCode::StaleWrite);
}

// A write sent again with its Idempotency-Key answers as its first try did and changes nothing,
// also after a newer write of the path: the retry can never put back what the first try wrote.
TEST_P(WriteOrderTest, ARepeatedRequestKeyAnswersAsTheFirstTryAndChangesNothing) {
    ASSERT_TRUE(Write("Users/u1/rec", 1, Arrived(1000, "k1", "f1")).ok());
    ASSERT_TRUE(Write("Users/u1/rec", 2, Arrived(2000)).ok());
    EXPECT_TRUE(Write("Users/u1/rec", 1, Arrived(3000, "k1", "f1")).ok());
    EXPECT_EQ(Get("Users/u1/rec"), 2);
    EXPECT_EQ(CodeOf(Write("Users/u1/rec", 5, Arrived(3000, "k1", "other request"))), ErrorCode::RequestKeyReused);
    EXPECT_EQ(Get("Users/u1/rec"), 2);

    // Keys belong to their owner, and are forgotten past their window.
    EXPECT_TRUE(Write("Users/u2/rec", 7, Arrived(3000, "k1", "f1"), "u2").ok());
    EXPECT_EQ(Get("Users/u2/rec"), 7);
    EXPECT_TRUE(Write("Users/u1/rec", 1, Arrived(90000, "k1", "f1", 50000)).ok());
    EXPECT_EQ(Get("Users/u1/rec"), 1);
}

// The marks are kept in the write's own transaction: a refused write leaves none.
TEST_P(WriteOrderTest, ARefusedWriteLeavesNoMarks) {
    ASSERT_EQ(CodeOf(Write("Users/u1/big", std::string(300, 'x'), Arrived(5000, "k2", "f2"), "u1", 200)),
              ErrorCode::QuotaExceeded);
    EXPECT_TRUE(Write("Users/u1/big", "small", Arrived(4000)).ok()) << "no arrival mark of the refused write";
    EXPECT_TRUE(Write("Users/u1/big", std::string(100, 'x'), Arrived(6000, "k2", "f2"), "u1", 1000).ok());
    EXPECT_EQ(Get("Users/u1/big"), std::string(100, 'x')) << "the key was not taken by the refused try";
}

TEST_P(WriteOrderTest, AWritePastItsDeadlineIsNeverStored) {
    const DeadlineScope past(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
    const auto late = Write("Users/u1/a", 1, Arrived(1000));
    ASSERT_EQ(CodeOf(late), ErrorCode::Unavailable);
    EXPECT_GT(late.error().retryAfterSeconds, 0);
    const DeadlineScope none(std::nullopt);
    EXPECT_EQ(Get("Users/u1/a"), nullptr);
}

TEST_P(WriteOrderTest, AnAccountKeepsTheKeyOfTheSignUpThatMadeIt) {
    AccountRecord keyed{"u3", "u3@example.com", "", "h", 1, "sign-up-1"};
    ASSERT_TRUE(storage_->InsertAccount(keyed).ok());
    for (const auto& found : {storage_->FindAccountByEmail("u3@example.com"), storage_->FindAccountById("u3")}) {
        ASSERT_TRUE(found.ok() && found.value());
        EXPECT_EQ(found.value()->signUpKey, "sign-up-1");
    }
    const auto plain = storage_->FindAccountById("u1");
    ASSERT_TRUE(plain.ok() && plain.value());
    EXPECT_EQ(plain.value()->signUpKey, "");
}

LUDO_INSTANTIATE_FOR_BACKENDS(WriteOrderTest);

}  // namespace
}  // namespace ludo::service
