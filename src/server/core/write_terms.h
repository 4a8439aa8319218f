#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "error.h"

namespace ludo::service {

// How long a write's marks are kept by default: its Idempotency-Key, and the arrival time that
// orders later writes of its path.
inline constexpr std::chrono::seconds kDefaultRetryWindow = std::chrono::hours(24);

// What a tree write carries from the request that made it, beside its value.
struct WriteTerms {
    // When the request arrived, on the wall clock the servers share (milliseconds since the
    // epoch). Writes of overlapping paths are ordered by it: one that reaches the database after
    // a write that arrived later (held by a frozen node, say) is refused, never stored over it.
    std::int64_t arrivedMillis = 0;
    // False for a write no request made (the game's embedded service, tools): it is never
    // refused as late, but still orders the writes of requests after it.
    bool ordered = true;
    // The client's Idempotency-Key, empty when none: a write seen with it before answers as it did.
    std::string requestKey;
    // What the key was given with (a hash of the path and the value): the same key with anything
    // else is refused.
    std::string fingerprint;
    // Marks older than this are forgotten.
    std::int64_t forgetBeforeMillis = 0;
};

inline Error StaleWriteRefused() {
    return MakeError(ErrorCode::StaleWrite,
                     "a write of this path (or of one above or below it) that arrived later is stored; this one "
                     "was not applied over it");
}
inline Error RequestKeyReusedRefused() {
    return MakeError(ErrorCode::RequestKeyReused, "the Idempotency-Key was sent before with another request");
}

// Milliseconds since the epoch, now.
std::int64_t WallClockMillis();

// The calling thread's terms; without a scope, those of a write made now without a key (the
// game's embedded service, tools), kept the default window.
WriteTerms CurrentWriteTerms();

// Set by the edge that took the request, for the length of its handling.
class WriteTermsScope {
public:
    explicit WriteTermsScope(WriteTerms terms);
    ~WriteTermsScope();
    WriteTermsScope(const WriteTermsScope&) = delete;
    WriteTermsScope& operator=(const WriteTermsScope&) = delete;

private:
    std::optional<WriteTerms> outer_;
};

}  // namespace ludo::service
