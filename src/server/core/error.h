#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ludo::service {

// Codes below 100 are the ones the game's sign-in screen tells apart; the rest are ours.
enum class ErrorCode : int {
    EmailAlreadyInUse = 8,
    InvalidEmail = 11,
    WrongPassword = 12,
    UserNotFound = 14,
    WeakPassword = 23,
    MissingEmail = 37,
    MissingPassword = 38,
    TooManyAttempts = 100,
    InvalidToken = 101,
    PermissionDenied = 102,
    MalformedJson = 103,
    BadPath = 104,
    TooLarge = 105,
    InvalidArgument = 106,
    NotFound = 107,
    StorageFailure = 108,
    Unavailable = 109,
    NotSignedIn = 110,
    BadPathEncoding = 111,
    QuotaExceeded = 112,
    UnsupportedEncoding = 113,
    HeadersTooLarge = 114,
    RoomNotFound = 115,
    RoomFull = 116,
    NotYourTurn = 117,
    NotOffered = 118,
    NotYourSeat = 119,
    RoomNotStarted = 120,
    RoomEnded = 121,
    NotHost = 122,
    RoomNotFull = 123,
    AlreadyStarted = 124,
    WrongPhase = 125,
    StaleIntent = 126,
    CoinsNotConfirmed = 127,  // a request asks for more coins than the ledger confirms
    RequestWaiting = 128,     // the player's earlier request is not settled yet
    AdNotCredited = 129,      // a finished video that earns nothing: too early, twice, unknown, over the cap
    BadSignature = 130,       // a reward callback not signed with the key, or too old
    OutcomeUnknown = 131,     // the database's connection was lost after a write was sent to it
    StaleWrite = 132,         // a write of an overlapping path that arrived later is stored already
    RequestKeyReused = 133,   // an Idempotency-Key sent again with another request
    UnknownReaction = 134,    // a reaction id outside the fixed set
};

std::string_view ErrorName(ErrorCode code);

struct Error {
    ErrorCode code;
    std::string message;
    // For a refusal that lasts a known time: the seconds until trying again may succeed; 0 when unsaid.
    std::int64_t retryAfterSeconds = 0;
    // The cause in the storage's own words, for the log only: it may name hosts or tables.
    std::string detail = {};
};

inline Error MakeError(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

// The refusal while a rate limit's lock lasts `seconds` more, e.g. "too many attempts".
inline Error TooManyAttempts(std::string_view what, std::int64_t seconds) {
    return Error{ErrorCode::TooManyAttempts, std::string(what) + "; try again in " + std::to_string(seconds) + " s",
                 seconds};
}

// Empty payload that lets Status report success with nothing to hand back.
struct Ok {};

// A value or an error; errors travel as values up to the edge that reports them.
template <class T>
class [[nodiscard]] Result {
public:
    // Both constructors are implicit so that `return value;` and `return MakeError(...);` work
    // directly. T must not be Error itself, or the two would clash.
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Throws std::bad_variant_access when an error is held, so check ok() first; error() does the
    // same when a value is held.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const Error& error() const { return std::get<1>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    std::variant<T, Error> state_;
};

using Status = Result<Ok>;

}  // namespace ludo::service
