#pragma once

#include <string_view>

#include "service_backend.h"

namespace online_client {

// Every answer of a server the HTTP client talks to is decoded here. None of these throws:
// whatever bytes arrive (a proxy's page, another service, a future server), the outcome is a
// value or an error naming what was wrong, with types and ranges checked.

// The longest lifetime an ID token may claim; longer (or negative) is a broken answer.
inline constexpr std::int64_t kMaxExpiresInSeconds = 366LL * 24 * 3600;

// A non-200 answer: the service's own error when the body carries one, else Unavailable.
Error DecodeFailure(int httpStatus, std::string_view body);
// `{"user": {...}, "idToken", "refreshToken", "expiresIn"}`.
Result<BackendSession> DecodeSession(std::string_view body);
// `{"user": {...}}`.
Result<UserProfile> DecodeProfile(std::string_view body);
// A value of the JSON tree: the body itself, once it is known to be JSON.
Result<std::string> DecodeValue(std::string_view body);

}  // namespace online_client
