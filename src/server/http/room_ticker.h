#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "room_service.h"

namespace ludo::server {

// Drives the rooms' clock-bound work (turn timers, due waits, expiry) from one thread of its
// own; the work itself reads time from the service's clock, so tests call Tick by hand instead.
class RoomTicker {
public:
    explicit RoomTicker(service::RoomService& rooms,
                        std::chrono::milliseconds every = std::chrono::milliseconds(250));
    ~RoomTicker();
    RoomTicker(const RoomTicker&) = delete;
    RoomTicker& operator=(const RoomTicker&) = delete;

private:
    service::RoomService& rooms_;
    std::chrono::milliseconds every_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ludo::server
