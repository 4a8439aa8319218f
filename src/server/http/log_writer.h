#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace ludo::server {

// Writes log lines from a thread of its own, so no request waits on the terminal or a pipe.
// Lines beyond `maxQueued` are dropped and counted rather than held without bound. Queued lines
// are copied into one buffer, so writing one allocates nothing in the steady state and the
// writer frees nothing a request thread allocated.
class LogWriter {
public:
    explicit LogWriter(std::FILE* out, std::size_t maxQueued = 100'000);
    ~LogWriter();  // writes what is queued
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void Write(std::string_view line);

private:
    void Drain();

    std::FILE* out_;
    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string queued_;  // whole lines, each ended by a newline
    std::size_t queuedLines_ = 0;
    std::size_t dropped_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ludo::server
