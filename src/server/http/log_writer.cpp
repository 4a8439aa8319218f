#include "log_writer.h"

#include <chrono>

#include "request_log.h"

namespace ludo::server {
namespace {

constexpr auto kGatherTime = std::chrono::milliseconds(10);
constexpr std::size_t kBatchLines = 4096;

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

void LogWriter::Write(std::string line) {
    bool wasEmpty = false;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= maxQueued_) {
            ++dropped_;
            return;
        }
        wasEmpty = queue_.empty();
        queue_.push_back(std::move(line));
        full = queue_.size() == kBatchLines;
    }
    // Otherwise the writer is busy, or gathering, and will find the line.
    if (wasEmpty || full) wake_.notify_one();
}

void LogWriter::Drain() {
    std::deque<std::string> batch;
    for (;;) {
        std::size_t dropped = 0;
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Lines come in bursts under load: a moment's wait gathers them into one write and
            // spares the request threads a wake-up per line.
            wake_.wait_for(lock, kGatherTime, [&] { return stopping_ || queue_.size() >= kBatchLines; });
            batch.swap(queue_);
            std::swap(dropped, dropped_);
            stopping = stopping_;
        }
        if (dropped > 0)
            batch.push_back(MessageLogLine("warning", std::to_string(dropped) + " log lines dropped"));
        for (const auto& line : batch) {
            std::fwrite(line.data(), 1, line.size(), out_);
            std::fputc('\n', out_);
        }
        std::fflush(out_);
        batch.clear();
        if (stopping) {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
        }
    }
}

}  // namespace ludo::server
