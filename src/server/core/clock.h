#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ludo::service {

// Time since the Unix epoch; everything timed in the service reads it through a Clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMillis() const = 0;
    std::int64_t NowSeconds() const { return NowMillis() / 1000; }
};

class SystemClock final : public Clock {
public:
    std::int64_t NowMillis() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// Moved by hand: tests and the scripted mode use it to make expiry and lockouts exact.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startSeconds = 1'700'000'000) : nowMillis_(startSeconds * 1000) {}
    std::int64_t NowMillis() const override { return nowMillis_.load(); }
    void Advance(std::int64_t seconds) { nowMillis_ += seconds * 1000; }
    void AdvanceMillis(std::int64_t millis) { nowMillis_ += millis; }

private:
    std::atomic<std::int64_t> nowMillis_;
};

}  // namespace ludo::service
