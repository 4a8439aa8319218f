#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "server/core/storage.h"

namespace ludo::server {

// Small reads of the tree answered on one event loop's thread, over a storage connection of
// the loop's own (a LoopReader), so a read is never handed to another thread and back. The
// first connection is opened by the constructor; one lost is opened again by a thread of its
// own, never on the loop. Used on the loop's thread only.
class LoopReads {
public:
    LoopReads(boost::asio::io_context& io, service::Storage::LoopReaderFactory open);
    ~LoopReads();
    LoopReads(const LoopReads&) = delete;
    LoopReads& operator=(const LoopReads&) = delete;

    // Sends the read; `done` runs later on the loop. False, with `done` never run, when there
    // is no connection now: the read is then made another way.
    bool Start(const service::TreePath& path, std::size_t maxRows, service::SmallSubtreeDone done);

    // The server is stopping: reads still waiting are answered, but a lost connection is not
    // opened again.
    void Stop();

    // Reads are out to the database and the loop waits for their answers.
    bool Expecting() const { return awaitingRead_; }

private:
    struct Link;  // what a connecting thread may still reach once this is gone

    void Connect();
    void Install(std::unique_ptr<service::LoopReader> reader);
    void Arm();
    // Runs `then`, and arms again, once the socket is ready for `what`.
    template <class Then>
    void Await(boost::asio::posix::descriptor_base::wait_type what, bool& awaiting, Then then);
    void Drop();
    // While reads are out, looks every second whether one is overdue, and drops the connection then.
    void Watch();

    boost::asio::io_context& io_;
    service::Storage::LoopReaderFactory open_;
    std::shared_ptr<Link> link_;
    std::unique_ptr<service::LoopReader> reader_;
    std::optional<boost::asio::posix::stream_descriptor> socket_;  // a duplicate of the reader's
    boost::asio::steady_timer retry_;
    boost::asio::steady_timer watchdog_;
    bool watching_ = false;
    std::uint64_t generation_ = 0;  // of the connection, so a wait for a dropped one is ignored
    bool awaitingRead_ = false;
    bool awaitingWrite_ = false;
    bool stopping_ = false;
};

// Runs the loop until it stops. While its reads are out, the thread polls instead of sleeping, for
// at most `pollFor` with nothing arriving: answers come within tens of microseconds, sooner than a
// sleeping thread is woken for them, a few later when the machine is busy; one later than that
// means the database is slow, and a CPU is worth more than the wait. 0: it never polls.
// Each run of the loop's handlers shares its reads of `storage` (Storage::BeginSharedReads).
void RunLoop(boost::asio::io_context& io, const LoopReads* reads, service::Storage& storage,
             std::chrono::microseconds pollFor);

}  // namespace ludo::server
