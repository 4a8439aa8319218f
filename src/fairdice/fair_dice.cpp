/*
 * Derives dice rolls from a 32-byte seed with libsodium, so that whoever holds the seed can repeat
 * and check them. A roll depends only on the seed and its index, with no state kept between calls,
 * so rolls can be computed in any order.
 */
#include "fair_dice.h"

#include <sodium.h>

#include <stdexcept>

namespace ludo::fairdice {
namespace {

constexpr unsigned kFaces = 6;
constexpr unsigned kUnbiasedBelow = 252;

void EnsureSodium() {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure and repeated calls do no harm.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    // sodium_bin2hex also writes a closing zero byte: 32 bytes need 65 characters, and pop_back
    // leaves 64.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

}  // namespace

Seed DrawSeed() {
    EnsureSodium();
    Seed seed;
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

std::string Commitment(const Seed& seed) {
    EnsureSodium();
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest;
    crypto_hash_sha256(digest.data(), seed.data(), seed.size());
    return Hex(digest.data(), digest.size());
}

std::string RollMessage(std::uint64_t index, std::uint64_t attempt) {
    auto message = std::to_string(index);
    if (attempt > 0) {
        message.push_back(':');
        message.append(std::to_string(attempt));
    }
    return message;
}

std::optional<int> FaceOf(const std::array<std::uint8_t, 32>& mac) {
    for (auto byte : mac) {
        // Byte 251 gives 251 % 6 + 1 = 6. Bytes 252 to 255 are passed over, as they would give the
        // faces 1 to 4 one extra chance each.
        if (byte < kUnbiasedBelow) return static_cast<int>(byte % kFaces) + 1;
    }
    return std::nullopt;
}

int Roll(const Seed& seed, std::uint64_t index) {
    EnsureSodium();
    static_assert(crypto_auth_hmacsha256_BYTES == 32);
    for (std::uint64_t attempt = 0;; ++attempt) {
        const std::string message = RollMessage(index, attempt);
        std::array<std::uint8_t, 32> mac;
        crypto_auth_hmacsha256_state state;
        crypto_auth_hmacsha256_init(&state, seed.data(), seed.size());
        crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                      message.size());
        crypto_auth_hmacsha256_final(&state, mac.data());
        if (auto face = FaceOf(mac)) return *face;
    }
}

std::string ToHex(const Seed& seed) { return Hex(seed.data(), seed.size()); }

std::optional<Seed> SeedFromHex(std::string_view hex) {
    EnsureSodium();
    Seed seed;
    std::size_t length = 0;
    const char* end = nullptr;
    if (hex.size() != seed.size() * 2) return std::nullopt;
    // Decoding can stop at a character that is not hex and still return 0, so the length and the
    // end position are checked too.
    if (sodium_hex2bin(seed.data(), seed.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != seed.size() || end != hex.data() + hex.size()) {
        return std::nullopt;
    }
    return seed;
}

Verdict Verify(const Seed& seed, std::string_view commitment, const std::vector<int>& rolls) {
    Verdict verdict;
    verdict.commitmentMatches = Commitment(seed) == commitment;
    // The position in `rolls` serves as the roll's index, so the list must start at roll 0 and
    // have no gaps. An empty list leaves firstWrongRoll unset.
    for (std::size_t i = 0; i < rolls.size(); ++i) {
        if (Roll(seed, i) != rolls[i]) {
            verdict.firstWrongRoll = i;
            break;
        }
    }
    return verdict;
}

}  // namespace ludo::fairdice
