#include "log_writer.h"

#include <chrono>

#include "request_log.h"

namespace ludo::server {
namespace {

constexpr auto kGatherTime = std::chrono::milliseconds(10);
constexpr std::size_t kBatchLines = 4096;
// A burst's buffer is not kept beyond this.
constexpr std::size_t kKeptBytes = 1 << 20;

}  // namespace

LogWriter::LogWriter(std::FILE* out, std::size_t maxQueued) : out_(out), maxQueued_(maxQueued) {
    thread_ = std::thread([this] { Drain(); });
}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LogWriter::Write(std::string_view line) {
    bool wasEmpty = false;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        if (queuedLines_ >= maxQueued_) {
            ++dropped_;
            return;
        }
        wasEmpty = queuedLines_ == 0;
        queued_.append(line);
        queued_.push_back('\n');
        full = ++queuedLines_ == kBatchLines;
    }
    // Otherwise the writer is busy, or gathering, and will find the line.
    if (wasEmpty || full) wake_.notify_one();
}

void LogWriter::Drain() {
    std::string batch;  // swapped with the queue's, so both keep their capacity
    for (;;) {
        std::size_t dropped = 0;
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || queuedLines_ > 0; });
            // Lines come in bursts under load: a moment's wait gathers them into one write and
            // spares the request threads a wake-up per line.
            wake_.wait_for(lock, kGatherTime, [&] { return stopping_ || queuedLines_ >= kBatchLines; });
            batch.swap(queued_);
            queuedLines_ = 0;
            std::swap(dropped, dropped_);
            stopping = stopping_;
        }
        if (dropped > 0) {
            batch += MessageLogLine("warning", std::to_string(dropped) + " log lines dropped");
            batch.push_back('\n');
        }
        std::fwrite(batch.data(), 1, batch.size(), out_);
        std::fflush(out_);
        batch.clear();
        if (batch.capacity() > kKeptBytes) batch.shrink_to_fit();
        if (stopping) {
            std::lock_guard lock(mutex_);
            if (queuedLines_ == 0) return;
        }
    }
}

}  // namespace ludo::server
