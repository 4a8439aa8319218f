#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.h"

namespace ludo::service {

// OWASP's minimum for Argon2id; stronger settings can come later because the encoded hash
// records its own parameters.
struct PasswordCost {
    unsigned long long opsLimit = 2;
    std::size_t memLimitBytes = 19u * 1024u * 1024u;
};

void EnsureSodium();

Result<std::string> HashPassword(std::string_view password, const PasswordCost& cost);
bool VerifyPassword(const std::string& encodedHash, std::string_view password);

// `bytes` random bytes from libsodium, hex encoded.
std::string RandomHex(std::size_t bytes);

// Hash under which a bearer secret (a refresh token) is stored.
std::string SecretHash(std::string_view secret);

// `bytes` bytes (hex) that only a holder of `key` can compute from `input`; `context` keeps
// derivations for different purposes apart.
std::string KeyedHash(std::string_view key, std::string_view context, std::string_view input,
                      std::size_t bytes);

// HMAC-SHA256 of `message` under `key` (any length), hex encoded: what an ad network signs its
// reward callbacks with.
std::string HmacSha256Hex(std::string_view key, std::string_view message);

// Compares secrets in time that does not depend on where they differ.
bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace ludo::service
