#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <sodium.h>

#include "error.h"

namespace ludo::service {

struct IdClaims {
    std::string userId;
    std::int64_t expiresAt = 0;
};

// ID tokens are self-contained and signed (HMAC-SHA-512-256 keyed from the signing key
// setting), so any server sharing the key and the database accepts them without a lookup:
// "<user id>.<expiry>.<128-bit nonce>.<mac>".
class IdTokenSigner {
public:
    // Throws std::invalid_argument for a key shorter than 32 bytes.
    explicit IdTokenSigner(std::string_view signingKey);
    ~IdTokenSigner();
    IdTokenSigner(const IdTokenSigner&) = delete;
    IdTokenSigner& operator=(const IdTokenSigner&) = delete;

    std::string Issue(const std::string& userId, std::int64_t expiresAt) const;
    // With a given nonce (32 lower-case hex digits), so the same token can be issued again.
    std::string Issue(const std::string& userId, std::int64_t expiresAt, const std::string& nonceHex) const;
    // InvalidToken when the token is malformed, forged or expired at `now`.
    Result<IdClaims> Verify(std::string_view token, std::int64_t now) const;

private:
    using Tag = std::array<unsigned char, 32>;
    Tag MacOf(std::string_view body) const;
    std::string Mac(std::string_view body) const;
    std::array<unsigned char, 32> key_{};
    // The HMAC state after the key, computed once: every token checked then hashes only its body.
    crypto_auth_hmacsha512256_state keyed_{};
};

}  // namespace ludo::service
