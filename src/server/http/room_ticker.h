#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "server/core/room_service.h"

namespace ludo::server {

// Drives the rooms' clock-bound work (turn timers, due waits, expiry) from one thread of its
// own, waking when that work is next due and idle otherwise; the work itself reads time from
// the service's clock, so tests call Tick by hand instead.
class RoomTicker {
public:
    // `minGap` bounds how often it wakes however many rooms fall due.
    explicit RoomTicker(service::RoomService& rooms,
                        std::chrono::milliseconds minGap = std::chrono::milliseconds(5));
    ~RoomTicker();
    RoomTicker(const RoomTicker&) = delete;
    RoomTicker& operator=(const RoomTicker&) = delete;

private:
    void Run();
    void DueBy(std::int64_t dueMillis);

    service::RoomService& rooms_;
    std::chrono::milliseconds minGap_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::int64_t dueMillis_ = 0;  // on the service's clock
    std::thread thread_;
};

}  // namespace ludo::server
