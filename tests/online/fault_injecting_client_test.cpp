/*
 * Checks a wrapper that makes chosen client operations fail with chosen codes and otherwise hands
 * the call to the client inside it. The wrapper and the inner client post their completions to the
 * same queue, so injected and real outcomes alike reach the test only while it pumps. One-shot
 * failures run as a parameterized suite that calls each operation twice, first to meet the fault
 * and then to show that it is spent. Lasting faults and the dependency status have tests of their
 * own.
 */
#include <gtest/gtest.h>

#include "platform/online_client/fault_injecting_client.h"
#include "main_thread_queue.h"
#include "platform/online_client/make_online_client.h"
#include "test_storage.h"

namespace online_client {
namespace {

using Op = FaultInjectingClient::Operation;

class FaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientSettings settings;
        settings.dataDirectory = dir_.path();
        settings.dispatch = queue_.Dispatcher();
        client_ = std::make_unique<FaultInjectingClient>(MakeOnlineClient(settings), queue_.Dispatcher());
    }

    // A copy: the caller's PendingPtr is often a temporary.
    template <class T>
    Pending<T> Wait(const PendingPtr<T>& pending) {
        // A timeout is recorded as a failure but does not stop the test, so the returned copy may
        // still be unfinished.
        EXPECT_TRUE(queue_.PumpUntil([&] { return pending->ended(); }));
        return *pending;
    }

    UserProfile RegisterUser(const std::string& email) {
        // The reference is bound to the copy that Wait returns, which keeps that copy alive until
        // the end of this function.
        const auto& created = Wait(client_->CreateAccount(email, "password1"));
        EXPECT_TRUE(created.completed()) << created.errorMessage();
        return created.completed() ? created.result() : UserProfile{};
    }

    // Members are destroyed in reverse order, so the client goes first, while the queue its
    // dispatcher points to and its data directory still exist.
    ludo::testing::TempDir dir_;
    ludo::testing::MainThreadQueue queue_;
    std::unique_ptr<FaultInjectingClient> client_;
};

struct InjectedCase {
    Op op;
    int code;
};

// GoogleTest finds this overload by name and uses it to print the parameter when a case fails.
void PrintTo(const InjectedCase& c, std::ostream* os) {
    *os << "operation " << static_cast<int>(c.op) << " code " << c.code;
}

class InjectedFailures : public FaultInjectionTest, public ::testing::WithParamInterface<InjectedCase> {
protected:
    // The outcome of one call of `op`, whatever its result type.
    Pending<std::string> Run(Op op, const UserProfile& user) {
        // Each operation has its own result type; reducing them to one lets the test body treat
        // them alike. The code and message of a failure are kept, a success becomes "ok", and an
        // unfinished operation stays unfinished.
        auto adopt = [](const auto& pending) {
            Pending<std::string> outcome;
            if (pending.failed()) outcome.Fail(pending.errorCode(), pending.errorMessage());
            if (pending.completed()) outcome.Complete("ok");
            return outcome;
        };
        switch (op) {
            case Op::CreateAccount:
                // This address is not the one the test registers beforehand. The second run would
                // be refused as a duplicate if the injected failure had created the account after
                // all.
                return adopt(Wait(client_->CreateAccount("second@example.com", "password1")));
            case Op::SignIn:
                // These are the credentials the test registered, so the sign-in that follows the
                // injected failure can succeed.
                return adopt(Wait(client_->SignIn("first@example.com", "password1")));
            case Op::UpdateDisplayName:
                return adopt(Wait(client_->UpdateDisplayName(user, "name")));
            case Op::GetValue:
                return adopt(Wait(client_->GetValue({"Users", user.id})));
            case Op::SetValue: {
                // SetRawJson reports twice, through its callback and through the operation it
                // returns. The callback's copy is kept here so that the two can be compared.
                std::optional<Pending<Done>> ended;
                const auto answered =
                    client_->SetRawJson({"Users", user.id}, "{}", [&](const Pending<Done>& p) { ended = p; });
                EXPECT_TRUE(queue_.PumpUntil([&] { return ended.has_value(); }));
                EXPECT_EQ(answered->errorCode(), ended->errorCode())
                    << "injected or real, the answer says the same";
                return adopt(*ended);
            }
        }
        return {};
    }
};

TEST_P(InjectedFailures, TheNextCallFailsWithTheCodeAndTheOneAfterReachesTheService) {
    const auto user = RegisterUser("first@example.com");
    // The fault is armed after the registration, which would otherwise use it up when the
    // operation is CreateAccount.
    client_->FailNext(GetParam().op, GetParam().code);
    const auto& failed = Run(GetParam().op, user);
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(failed.errorCode(), GetParam().code);
    const auto& real = Run(GetParam().op, user);
    EXPECT_TRUE(real.completed()) << real.errorMessage()
                                  << " (the injected failure did not reach the service)";
}

// Every operation that Run handles appears at least once, and the expected code is the very one
// handed to FailNext.
INSTANTIATE_TEST_SUITE_P(Operations, InjectedFailures,
                         ::testing::Values(InjectedCase{Op::CreateAccount, 8},
                                           InjectedCase{Op::CreateAccount, 23},
                                           InjectedCase{Op::CreateAccount, 999}, InjectedCase{Op::SignIn, 12},
                                           InjectedCase{Op::SignIn, 14}, InjectedCase{Op::SignIn, 37},
                                           InjectedCase{Op::UpdateDisplayName, 1},
                                           InjectedCase{Op::SetValue, 102}, InjectedCase{Op::GetValue, 109}));

TEST_F(FaultInjectionTest, PersistentFaultsLastUntilCleared) {
    const auto user = RegisterUser("persistent@example.com");
    client_->FailAlways(Op::UpdateDisplayName, 5);
    EXPECT_EQ(Wait(client_->UpdateDisplayName(user, "a")).errorCode(), 5);
    // The second failure is what sets this apart from FailNext, whose fault is gone after one
    // call.
    EXPECT_EQ(Wait(client_->UpdateDisplayName(user, "b")).errorCode(), 5);
    client_->ClearFaults();
    EXPECT_TRUE(Wait(client_->UpdateDisplayName(user, "c")).completed());
    // The name is "c", the value of the one update made after the faults were cleared.
    EXPECT_EQ(client_->CurrentUser()->displayName, "c");
}

TEST_F(FaultInjectionTest, TheDependencyCheckCanReportNotReady) {
    client_->SetDependencyStatus(3);
    auto check = client_->CheckDependencies();
    EXPECT_FALSE(check->ended()) << "injected outcomes arrive through the dispatcher too";
    EXPECT_EQ(Wait(check).result(), 3);
    // Setting the status back to 0 makes the next check report 0 again, so the injected status
    // does not stick.
    client_->SetDependencyStatus(0);
    EXPECT_EQ(Wait(client_->CheckDependencies()).result(), 0);
}

}  // namespace
}  // namespace online_client
