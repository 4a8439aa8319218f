#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace ludo::service {

// One database connection per calling thread, opened on first use and closed with the owner.
template <class Connection>
class ThreadConnections {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;
    explicit ThreadConnections(Factory factory) : factory_(std::move(factory)) {}

    Connection& Current() {
        // Found without the lock on every call after the first, so threads never queue here.
        auto& mine = Cache()[serial_];
        if (mine) return *mine;
        auto fresh = factory_();  // opened outside the lock: connecting may take a while
        std::lock_guard lock(mutex_);
        auto& slot = connections_[std::this_thread::get_id()];
        if (!slot) slot = std::move(fresh);
        mine = slot.get();
        return *slot;
    }

    // Drops the calling thread's connection, e.g. after it broke.
    void DiscardCurrent() {
        Cache().erase(serial_);
        std::lock_guard lock(mutex_);
        connections_.erase(std::this_thread::get_id());
    }

private:
    // Keyed by a serial number, never reused, so a new owner at an old one's address finds nothing stale.
    static std::unordered_map<std::uint64_t, Connection*>& Cache() {
        thread_local std::unordered_map<std::uint64_t, Connection*> mine;
        return mine;
    }
    static std::uint64_t NextSerial() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }

    const std::uint64_t serial_ = NextSerial();
    Factory factory_;
    std::mutex mutex_;
    std::unordered_map<std::thread::id, std::unique_ptr<Connection>> connections_;
};

}  // namespace ludo::service
