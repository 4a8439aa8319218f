#include "room_ticker.h"

namespace ludo::server {

RoomTicker::RoomTicker(service::RoomService& rooms, std::chrono::milliseconds every)
    : rooms_(rooms), every_(every) {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, every_, [this] { return stopping_; })) {
            lock.unlock();
            rooms_.Tick();
            lock.lock();
        }
    });
}

RoomTicker::~RoomTicker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

}  // namespace ludo::server
