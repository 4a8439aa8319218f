// Quitting while a call of the service has not ended: the client's destructor must return
// whether or not the call can be cut short, and nothing of the call may reach the game after.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/online_client/service_client.h"
#include "test_storage.h"

namespace online_client {
namespace {

// Stands for a call that nothing can interrupt, as opening a connection to an address that
// never answers is in the HTTP library: it ends only when the test lets it.
class StuckBackend final : public ServiceBackend {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        bool destroyed = false;  // the last one that used it has let it go
    };
    explicit StuckBackend(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ~StuckBackend() override {
        std::lock_guard lock(gate_->mutex);
        gate_->destroyed = true;
        gate_->changed.notify_all();
    }

    Result<int> CheckAvailable() override {
        std::unique_lock lock(gate_->mutex);
        gate_->entered = true;
        gate_->changed.notify_all();
        gate_->changed.wait(lock, [this] { return gate_->released; });
        return 0;
    }
    Result<BackendSession> SignUp(const std::string&, const std::string&) override { return Refused(); }
    Result<BackendSession> SignIn(const std::string&, const std::string&) override { return Refused(); }
    Result<BackendSession> Refresh(const std::string&) override { return Refused(); }
    Status SignOut(const std::string&) override { return Refused(); }
    Result<UserProfile> UpdateDisplayName(const std::string&, const std::string&) override { return Refused(); }
    Status SetValue(const std::string&, const PathSegments&, const std::string&) override { return Refused(); }
    Result<std::string> GetValue(const std::string&, const PathSegments&) override { return Refused(); }
    Result<std::string> OperatorGet(const PathSegments&) override { return Refused(); }
    void Interrupt() override {}  // cannot cut the call short

private:
    static Error Refused() { return Error{ErrorCode::Unavailable, "not in this test"}; }
    std::shared_ptr<Gate> gate_;
};

TEST(OnlineClientQuit, ACallThatCannotBeCutShortDoesNotHoldTheQuitAndReachesNothingAfter) {
    ludo::testing::TempDir dir;
    auto gate = std::make_shared<StuckBackend::Gate>();
    // Counts what reaches the main thread; shared, so that a late hand-over would be seen, not a crash.
    auto handedOver = std::make_shared<std::atomic<int>>(0);
    auto client = std::make_unique<ServiceClient>(
        std::make_unique<StuckBackend>(gate), "stuck", dir.path() / "session.json",
        [handedOver](std::function<void()>) { ++*handedOver; }, nullptr, std::chrono::milliseconds(100));
    auto check = client->CheckDependencies();
    {
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->entered; }));
    }

    auto quit = std::async(std::launch::async, [&client] { client.reset(); });
    // The call never ends by itself: only a quit that leaves it behind returns.
    const bool returned = quit.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard lock(gate->mutex);
        gate->released = true;
    }
    gate->changed.notify_all();
    quit.wait();
    EXPECT_TRUE(returned) << "the quit waited for a call that nothing could cut short";
    // The call now ends on the thread left behind, which lets the backend go once it has
    // tried to hand its outcome over; that outcome must not reach the game.
    {
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->destroyed; }));
    }
    EXPECT_EQ(*handedOver, 0);
    EXPECT_FALSE(check->ended());
}

}  // namespace
}  // namespace online_client
