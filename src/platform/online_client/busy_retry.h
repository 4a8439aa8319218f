#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include <optional>
#include <string>

#include "http_transport.h"
#include "retry_backoff.h"

namespace online_client {

// Sends again while the server answers that it is busy (503 with Retry-After: the request was
// refused before it ran, so sending it again does it once), pausing between tries as a fresh
// RetryBackoff says. The last answer once the retries are used up or a pause is cut short.
// A request that is safe to repeat whatever became of it (`repeatable`: it carries an
// Idempotency-Key the server recognizes) is sent again too when its outcome is unknown: answered
// 504, or its answer lost after `mayHaveArrived` says it may have reached the server.
std::optional<HttpReply> SendWhileBusy(const std::function<std::optional<HttpReply>()>& send, const Pause& pause,
                                       bool repeatable = false, const std::function<bool()>& mayHaveArrived = {});

// Pauses on the system clock that Interrupt ends at once, and every later one too.
class InterruptiblePause {
public:
    bool Wait(std::chrono::milliseconds pause);
    void Interrupt();

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool interrupted_ = false;
};

}  // namespace online_client
