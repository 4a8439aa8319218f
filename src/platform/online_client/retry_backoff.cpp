/*
 * Works out the pause before each new try from the refusals so far, the server's wish and a random
 * share, and reads that wish from header text.
 */
#include "retry_backoff.h"

#include <algorithm>
#include <charconv>

namespace online_client {

RetryBackoff::RetryBackoff(BackoffPolicy policy, std::uint64_t seed) : policy_(policy), random_(seed) {}

std::optional<std::chrono::milliseconds> RetryBackoff::Next(std::optional<std::chrono::seconds> retryAfter) {
    if (refusals_ >= policy_.retries) return std::nullopt;
    auto grown = policy_.first;
    // The defaults give 500, 1000, 2000 and 4000 ms; a fifth refusal gets nothing.
    for (int i = 0; i < refusals_ && grown < policy_.most; ++i) grown *= 2;
    ++refusals_;
    const auto asked = std::chrono::duration_cast<std::chrono::milliseconds>(retryAfter.value_or(std::chrono::seconds(0)));
    // What the server asks is kept even past the cap: it knows best when it will have room.
    const auto base = std::max(asked, std::min(grown, policy_.most));
    // Asked for 3 s at the first refusal, the base is 3000 ms and the pause 3000 to 4500 ms.
    std::uniform_int_distribution<std::int64_t> share(0, base.count() / 2);
    return base + std::chrono::milliseconds(share(random_));
}

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // "5s" fails on its leftover letter; "7200" is cut to 3600.
    if (value.empty() || ec != std::errc{} || end != value.data() + value.size() || seconds < 0) return std::nullopt;
    return std::chrono::seconds(std::min<std::int64_t>(seconds, 3600));
}

}  // namespace online_client
