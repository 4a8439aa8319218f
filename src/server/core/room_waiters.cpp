/*
 * Holds callbacks until their room is notified, their deadline passes or the registry closes. Each
 * waiter sits in waiters_ by id and in byRoom_ by room code, and both change together under
 * mutex_. Wakes are moved out under the lock and run after its release, so whichever call removes
 * a waiter first settles whether its wake runs.
 */
#include "room_waiters.h"

#include <algorithm>
#include <vector>

namespace ludo::service {

std::uint64_t RoomWaiters::Add(const std::string& code, std::int64_t deadline, Wake wake) {
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            // Ids start at 1, so the 0 returned below tells the caller that the wake has already
            // run.
            const auto id = nextId_++;
            waiters_.emplace(id, Waiter{code, deadline, std::move(wake)});
            byRoom_.emplace(code, id);
            return id;
        }
    }
    wake();
    return 0;
}

bool RoomWaiters::Withdraw(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = waiters_.find(id);
    if (it == waiters_.end()) return false;
    // Comes before the erase because the code is passed by reference from inside the waiter.
    Unlink(id, it->second.code);
    waiters_.erase(it);
    return true;
}

void RoomWaiters::Unlink(std::uint64_t id, const std::string& code) {
    auto [first, last] = byRoom_.equal_range(code);
    for (auto r = first; r != last; ++r) {
        if (r->second == id) {
            // Erasing by code instead would drop the room's other waiters too.
            byRoom_.erase(r);
            return;
        }
    }
}

template <class Pick>
void RoomWaiters::WakeWhere(Pick pick) {
    std::vector<Wake> woken;
    {
        std::lock_guard lock(mutex_);
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            if (!pick(it->second)) {
                ++it;
                continue;
            }
            woken.push_back(std::move(it->second.wake));
            Unlink(it->first, it->second.code);
            it = waiters_.erase(it);
        }
    }
    for (auto& wake : woken) wake();  // outside the lock: a wake may wait again
}

void RoomWaiters::Notify(const std::string& code) {
    if (code.empty()) return WakeWhere([](const Waiter&) { return true; });
    std::vector<Wake> woken;
    {
        std::lock_guard lock(mutex_);
        auto [first, last] = byRoom_.equal_range(code);
        for (auto r = first; r != last; ++r) {
            auto it = waiters_.find(r->second);
            woken.push_back(std::move(it->second.wake));
            waiters_.erase(it);
        }
        byRoom_.erase(code);
    }
    for (auto& wake : woken) wake();
}

void RoomWaiters::ExpireDue(std::int64_t now) {
    // A deadline equal to now counts as passed: at 5000, a deadline of 5000 is woken and 5001 is
    // not.
    WakeWhere([now](const Waiter& w) { return w.deadline <= now; });
}

std::optional<std::int64_t> RoomWaiters::NextDeadline() const {
    std::lock_guard lock(mutex_);
    std::optional<std::int64_t> next;
    for (const auto& [id, w] : waiters_) next = std::min(next.value_or(w.deadline), w.deadline);
    return next;
}

void RoomWaiters::Close() {
    {
        std::lock_guard lock(mutex_);
        // Set before notifying: an Add that took the lock earlier is woken below, and a later one
        // sees the flag and wakes itself.
        closed_ = true;
    }
    Notify("");
}

bool RoomWaiters::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t RoomWaiters::size() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

}  // namespace ludo::service
