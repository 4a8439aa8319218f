#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ludo::service {

// Seconds since the Unix epoch; everything timed in the service reads it through a Clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t NowSeconds() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// Moved by hand: tests and the scripted mode use it to make expiry and lockouts exact.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start = 1'700'000'000) : now_(start) {}
    std::int64_t NowSeconds() const override { return now_.load(); }
    void Advance(std::int64_t seconds) { now_ += seconds; }

private:
    std::atomic<std::int64_t> now_;
};

}  // namespace ludo::service
