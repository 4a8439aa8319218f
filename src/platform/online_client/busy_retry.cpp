/*
 * Repeats a request while the server is busy or, for a repeatable one, its outcome is unknown, and
 * provides a wait that another thread can end.
 */
#include "busy_retry.h"

namespace online_client {

std::optional<HttpReply> SendWhileBusy(const std::function<std::optional<HttpReply>()>& send, const Pause& pause,
                                       bool repeatable, const std::function<bool()>& mayHaveArrived) {
    RetryBackoff backoff;
    for (;;) {
        auto reply = send();
        // A 503 without Retry-After does not count as busy.
        const bool busy = reply && reply->status == 503 && reply->retryAfter;
        const bool unknown =
            repeatable && (reply ? reply->status == 504 : mayHaveArrived && mayHaveArrived());
        if (!busy && !unknown) return reply;
        const auto asked = reply && reply->retryAfter ? ParseRetryAfter(*reply->retryAfter) : std::nullopt;
        const auto wait = backoff.Next(asked);
        if (!wait || !pause(*wait)) return reply;
    }
}

bool InterruptiblePause::Wait(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    // True means the full pause passed. The flag is tested before waiting, so after Interrupt this
    // returns false at once.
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
