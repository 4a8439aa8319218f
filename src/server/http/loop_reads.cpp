/*
 * Keeps one storage reader's socket registered with an event loop: Start queues a read, Arm sends
 * what it can and waits for readiness, and a wait that succeeds comes back to Arm. A lost
 * connection goes through Drop, then Connect on a detached thread, then Install back on the loop,
 * with a timer between failed tries. That thread reaches this object only through the link, so the
 * other state needs no lock.
 */
#include "loop_reads.h"

#include <unistd.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <mutex>
#include <thread>

namespace ludo::server {

namespace net = boost::asio;

namespace {

// Meanwhile the loop's reads go to the read threads.
constexpr auto kRetryAfter = std::chrono::seconds(1);

// Null when the database is out of reach for now.
std::unique_ptr<service::LoopReader> TryOpen(const service::Storage::LoopReaderFactory& open) {
    try {
        return open();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

struct LoopReads::Link {
    explicit Link(LoopReads* o) : owner(o) {}
    std::mutex mutex;
    LoopReads* owner;  // null once it is gone
};

LoopReads::LoopReads(net::io_context& io, service::Storage::LoopReaderFactory open)
    : io_(io), open_(std::move(open)), link_(std::make_shared<Link>(this)), retry_(io) {
    Install(TryOpen(open_));
}

LoopReads::~LoopReads() {
    {
        // Waits for a connecting thread that has already seen the owner and is still posting to
        // its io_.
        std::lock_guard lock(link_->mutex);
        link_->owner = nullptr;
    }
    socket_.reset();
    reader_.reset();
}

bool LoopReads::Start(const service::TreePath& path, std::size_t maxRows, service::SmallSubtreeDone done) {
    if (!reader_) return false;
    // Kept before Arm(), which may find the connection lost and free the reader.
    const bool sent = reader_->Start(path, maxRows, std::move(done));
    Arm();
    return sent;
}

void LoopReads::Stop() {
    stopping_ = true;
    retry_.cancel();
}

void LoopReads::Connect() {
    if (stopping_) return;
    // Connecting may take long: on a thread of its own, which hands the reader to the loop if
    // this still exists then.
    std::thread([open = open_, link = link_] {
        auto reader = std::make_shared<std::unique_ptr<service::LoopReader>>(TryOpen(open));
        std::lock_guard lock(link->mutex);
        if (!link->owner) return;
        net::post(link->owner->io_, [link, reader] {
            // Read without the mutex: this handler and the destructor both run on the loop's
            // thread.
            if (link->owner) link->owner->Install(std::move(*reader));
        });
    }).detach();
}

void LoopReads::Install(std::unique_ptr<service::LoopReader> reader) {
    // The stream descriptor closes the descriptor it owns; giving it a duplicate leaves the
    // reader's own open.
    const int fd = reader ? ::dup(reader->Socket()) : -1;
    if (fd < 0) {
        if (stopping_) return;
        retry_.expires_after(kRetryAfter);
        retry_.async_wait([this](const boost::system::error_code& ec) {
            if (!ec) Connect();
        });
        return;
    }
    reader_ = std::move(reader);
    socket_.emplace(io_, fd);
    ++generation_;
}

void LoopReads::Arm() {
    if (reader_->Lost()) return Drop();
    if (!awaitingWrite_ && reader_->Send()) Await(net::posix::descriptor_base::wait_write, awaitingWrite_, [] {});
    // Send() may have just lost the connection.
    if (reader_->Lost()) return Drop();
    if (!awaitingRead_ && reader_->Waiting())
        Await(net::posix::descriptor_base::wait_read, awaitingRead_, [this] { reader_->Receive(); });
}

template <class Then>
void LoopReads::Await(net::posix::descriptor_base::wait_type what, bool& awaiting, Then then) {
    awaiting = true;
    socket_->async_wait(what, [this, &awaiting, then, generation = generation_](const boost::system::error_code& ec) {
        // Destroying a socket ends its waits with an error, delivered later; without this check
        // that error would drop the connection opened since.
        if (generation != generation_) return;
        awaiting = false;
        if (ec) return Drop();
        then();
        Arm();
    });
}

void LoopReads::Drop() {
    ++generation_;
    awaitingRead_ = awaitingWrite_ = false;
    socket_.reset();
    reader_.reset();  // answers every read still waiting with nothing: they are read another way
    Connect();
}

void RunLoop(net::io_context& io, const LoopReads* reads, std::chrono::microseconds pollFor) {
    using Clock = std::chrono::steady_clock;
    auto progress = Clock::now();
    while (!io.stopped()) {
        // With pollFor at 200, a handler run at 150 restarts the count, so polling goes on until
        // 350 and then run_one() sleeps.
        if (reads && reads->Expecting() && Clock::now() - progress < pollFor) {
            if (io.poll() > 0) progress = Clock::now();
            continue;
        }
        if (io.run_one() == 0) return;
        progress = Clock::now();
    }
}

}  // namespace ludo::server
