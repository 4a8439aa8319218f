#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "sqlite_connection.h"

namespace ludo::service::sqlite {

// One read transaction held open across the reads a thread makes while it shares them (an event
// loop answering what is ready at once): each read transaction's start and end take a lock that
// every reading thread of the process queues on, which under load costs more than the reads.
// A held snapshot is dropped before a read whenever a write has been acknowledged since it was
// taken (`writes` counts them, bumped after each commit and before its answer), so no read misses
// a write answered before it arrived; and once it is `kMaxAge` old, so another process's writes
// are seen as soon as a read of one's own would.
class SharedSnapshot {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kMaxAge = std::chrono::milliseconds(2);

    // From now on reads on `c` share snapshots, until End.
    void Begin() { sharing_ = true; }
    // Ends the held read transaction, if any: the thread stops sharing.
    void End(Connection& c);
    // Before each read on `c`. Its statements are prepared once, as the reads' are.
    void BeforeRead(Connection& c, const std::atomic<std::uint64_t>& writes);
    // A read failed: the transaction it ran in, if held, is ended without a word.
    void Abandon(Connection& c) noexcept;

private:
    void Drop(Connection& c);

    bool sharing_ = false;
    bool holding_ = false;
    std::uint64_t takenAtWrites_ = 0;
    Clock::time_point takenAt_{};
};

}  // namespace ludo::service::sqlite
