#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string_view>

namespace online_client {

// How long a client pauses before it asks again when the server answers that it is busy
// (503 with Retry-After): never less than the server asks, longer with each refusal in a row,
// and by a random share more, so that clients refused together do not all come back together.
struct BackoffPolicy {
    std::chrono::milliseconds first{500};  // the least pause, doubled with each refusal in a row
    std::chrono::milliseconds most{16'000};
    int retries = 4;  // then the refusal is the answer
};

class RetryBackoff {
public:
    explicit RetryBackoff(BackoffPolicy policy = BackoffPolicy(), std::uint64_t seed = std::random_device{}());

    // The pause before the next try after a refusal that asked for `retryAfter`, or nothing
    // once the retries are used up.
    std::optional<std::chrono::milliseconds> Next(std::optional<std::chrono::seconds> retryAfter);
    // An answer came: the next refusal starts again from the least pause.
    void Reset() { refusals_ = 0; }

private:
    BackoffPolicy policy_;
    int refusals_ = 0;
    std::mt19937_64 random_;
};

// The seconds of a Retry-After value: delay-seconds only (ludo-server sends no dates), or nothing.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value);

// Waits `pause`, cut short by a quitting game: false when it was.
using Pause = std::function<bool(std::chrono::milliseconds)>;

}  // namespace online_client
