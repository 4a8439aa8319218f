/*
 * Runs RoomService::Tick on one thread, sleeping until the earliest time that either Tick returned
 * or the service announced through DueBy. Both meet in dueMillis_, guarded by mutex_.
 */
#include "room_ticker.h"

#include <algorithm>
#include <limits>

namespace ludo::server {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// The longest single sleep: a clock set back or a missed wake costs at most this much.
constexpr std::int64_t kLongestSleepMillis = 1'000;

}  // namespace

RoomTicker::RoomTicker(service::RoomService& rooms, std::chrono::milliseconds minGap)
    : rooms_(rooms), minGap_(minGap) {
    rooms_.SetTimerWake([this](std::int64_t dueMillis) { DueBy(dueMillis); });
    thread_ = std::thread([this] { Run(); });
}

RoomTicker::~RoomTicker() {
    // Unhooked first, so the service is not left holding a callback into a destroyed ticker.
    rooms_.SetTimerWake(nullptr);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RoomTicker::DueBy(std::int64_t dueMillis) {
    std::lock_guard lock(mutex_);
    if (dueMillis >= dueMillis_) return;
    dueMillis_ = dueMillis;
    wake_.notify_all();
}

void RoomTicker::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Times told while Tick runs lower this, so none is lost.
        dueMillis_ = kNever;
        // DueBy takes the same mutex, so holding it through Tick would block its callers.
        lock.unlock();
        const auto next = rooms_.Tick();
        const auto tickedAt = std::chrono::steady_clock::now();
        lock.lock();
        // If Tick returns 5000 but DueBy was told 3000 meanwhile, 3000 stands.
        dueMillis_ = std::min(dueMillis_, next);
        if (wake_.wait_until(lock, tickedAt + minGap_, [this] { return stopping_; })) break;
        while (!stopping_) {
            const auto wait = dueMillis_ - rooms_.NowMillis();
            if (wait <= 0) break;
            const auto seen = dueMillis_;
            // Work due in 2500 ms sleeps 1000, 1000 and 500, reading the service's clock again
            // each time.
            wake_.wait_for(lock, std::chrono::milliseconds(std::min(wait, kLongestSleepMillis)),
                           [&] { return stopping_ || dueMillis_ < seen; });
        }
    }
}

}  // namespace ludo::server
