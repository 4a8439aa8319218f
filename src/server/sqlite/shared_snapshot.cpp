#include "shared_snapshot.h"

namespace ludo::service::sqlite {

void SharedSnapshot::End(Connection& c) {
    sharing_ = false;
    Drop(c);
}

void SharedSnapshot::Drop(Connection& c) {
    if (!holding_) return;
    holding_ = false;
    c.Prepare("COMMIT").Run();
}

void SharedSnapshot::Abandon(Connection& c) noexcept {
    if (!holding_) return;
    holding_ = false;
    try {
        c.Prepare("ROLLBACK").Run();
    } catch (const StorageError&) {  // the failure already ended it
    }
}

void SharedSnapshot::BeforeRead(Connection& c, const std::atomic<std::uint64_t>& writes) {
    if (!sharing_) return Drop(c);
    const auto now = Clock::now();
    if (holding_ && writes.load() == takenAtWrites_ && now - takenAt_ < kMaxAge) return;
    Drop(c);
    // Counted before the transaction starts: its snapshot, taken by the first read, then holds
    // every write counted so far.
    takenAtWrites_ = writes.load();
    takenAt_ = now;
    c.Prepare("BEGIN").Run();
    holding_ = true;
}

}  // namespace ludo::service::sqlite
