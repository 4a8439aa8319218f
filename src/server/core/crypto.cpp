/*
 * Wraps libsodium for password hashes, random ids, digests and message authentication, giving
 * digests and random values as lower-case hex. The functions share no state of their own; those
 * that call libsodium directly run EnsureSodium first, so callers need no set-up step.
 * SecretsEqual builds on SecretHash to compare texts of different lengths.
 */
#include "crypto.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace ludo::service {

// sodium_init answers 1 when the library is already initialised, so repeated calls are harmless
// and only a negative answer is a failure.
void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// The encoded string carries its own salt and cost. VerifyPassword therefore needs no cost
// argument, and hashes made at an earlier cost still verify after the setting changes.
Result<std::string> HashPassword(std::string_view password, const PasswordCost& cost) {
    EnsureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opsLimit, cost.memLimitBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return MakeError(ErrorCode::StorageFailure, "password hashing ran out of memory");
    }
    return std::string(out);
}

bool VerifyPassword(const std::string& encodedHash, std::string_view password) {
    EnsureSodium();
    // libsodium reads a C string: past a NUL it would check a prefix of what is stored.
    if (encodedHash.find('\0') != std::string::npos) return false;
    return crypto_pwhash_str_verify(encodedHash.c_str(), password.data(), password.size()) == 0;
}

std::string RandomHex(std::size_t bytes) {
    EnsureSodium();
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a closing NUL, so 16 bytes need 33 characters; pop_back then
    // removes the NUL and leaves 32.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    sodium_memzero(raw.data(), raw.size());
    return hex;
}

std::string SecretHash(std::string_view secret) {
    EnsureSodium();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// Works in two steps: the key and context give a derived key, and that key hashes the input, so
// the same input under two contexts gives unrelated results. `bytes` must lie within the output
// sizes crypto_generichash accepts, and the text is twice that long.
std::string KeyedHash(std::string_view key, std::string_view context, std::string_view input,
                      std::size_t bytes) {
    EnsureSodium();
    unsigned char derivedKey[crypto_generichash_KEYBYTES];
    crypto_generichash(derivedKey, sizeof derivedKey, reinterpret_cast<const unsigned char*>(context.data()),
                       context.size(), reinterpret_cast<const unsigned char*>(key.data()),
                       std::min<std::size_t>(key.size(), crypto_generichash_KEYBYTES_MAX));
    std::vector<unsigned char> digest(bytes);
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(input.data()),
                       input.size(), derivedKey, sizeof derivedKey);
    sodium_memzero(derivedKey, sizeof derivedKey);
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

// The init, update and final calls accept a key of whatever length, whereas the one-shot
// crypto_auth_hmacsha256 expects a fixed key size.
std::string HmacSha256Hex(std::string_view key, std::string_view message) {
    EnsureSodium();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
    std::string hex(sizeof mac * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), mac, sizeof mac);
    hex.pop_back();
    return hex;
}

// sodium_memcmp needs two buffers of equal length; hashing first makes both 64 hex digits, and its
// running time does not depend on where they differ.
bool SecretsEqual(std::string_view a, std::string_view b) {
    const std::string ha = SecretHash(a);
    const std::string hb = SecretHash(b);
    return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

}  // namespace ludo::service
