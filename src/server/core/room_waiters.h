#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ludo::service {

// Requests waiting for a room's log to grow. A waiter holds no thread: only its wake, which
// runs once, when the room's log grows, when its deadline passes, or when the server stops.
class RoomWaiters {
public:
    using Wake = std::function<void()>;

    // After Close the wake runs at once.
    std::uint64_t Add(const std::string& code, std::int64_t deadline, Wake wake);
    // True when it was still waiting; its wake then never runs.
    bool Withdraw(std::uint64_t id);
    // Wakes the room's waiters; "" wakes every waiter.
    void Notify(const std::string& code);
    void ExpireDue(std::int64_t now);
    // The earliest deadline of those waiting, if any wait.
    std::optional<std::int64_t> NextDeadline() const;
    void Close();
    bool closed() const;
    std::size_t size() const;

private:
    struct Waiter {
        std::string code;
        std::int64_t deadline;
        Wake wake;
    };
    template <class Pick>
    void WakeWhere(Pick pick);
    void Unlink(std::uint64_t id, const std::string& code);

    mutable std::mutex mutex_;
    bool closed_ = false;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Waiter> waiters_;
    std::unordered_multimap<std::string, std::uint64_t> byRoom_;
};

}  // namespace ludo::service
