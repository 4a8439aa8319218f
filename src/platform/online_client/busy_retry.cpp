#include "busy_retry.h"

namespace online_client {

std::optional<HttpReply> SendWhileBusy(const std::function<std::optional<HttpReply>()>& send, const Pause& pause) {
    RetryBackoff backoff;
    for (;;) {
        auto reply = send();
        if (!reply || reply->status != 503 || !reply->retryAfter) return reply;
        const auto wait = backoff.Next(ParseRetryAfter(*reply->retryAfter));
        if (!wait || !pause(*wait)) return reply;
    }
}

bool InterruptiblePause::Wait(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    return !woken_.wait_for(lock, pause, [this] { return interrupted_; });
}

void InterruptiblePause::Interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    woken_.notify_all();
}

}  // namespace online_client
