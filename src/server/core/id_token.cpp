/*
 * Issues and checks signed ID tokens. The constructor turns the signing key into a MAC key and a
 * prepared HMAC state; Issue joins the fields with dots and appends the MAC of that text, and
 * Verify splits, recomputes and compares before it reads the expiry. Nothing changes after
 * construction, so the const methods work on copies of the prepared state.
 */
#include "id_token.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "crypto.h"

namespace ludo::service {
namespace {

constexpr std::size_t kMinKeyBytes = 32;
constexpr std::size_t kNonceBytes = 16;

// Upper case is refused, so a hex field has one accepted spelling; an empty field fails too.
bool IsLowerHex(std::string_view s) {
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return !s.empty();
}

// Empty fields are kept: "a..b" gives three parts, so the caller's count of four is strict. The
// parts are views into `s` and live only as long as its text.
std::vector<std::string_view> SplitDots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        auto dot = s.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, dot - start));
        start = dot + 1;
    }
}

Error Invalid(std::string message) { return MakeError(ErrorCode::InvalidToken, std::move(message)); }

}  // namespace

IdTokenSigner::IdTokenSigner(std::string_view signingKey) {
    EnsureSodium();
    if (signingKey.size() < kMinKeyBytes) {
        throw std::invalid_argument("the token signing key must be at least 32 bytes long");
    }
    static_assert(crypto_auth_KEYBYTES == 32);
    // Changing this text changes the derived key and so invalidates every token already issued.
    // The length passed below leaves out the terminating NUL.
    const char context[] = "ludo id token v1";
    crypto_generichash(key_.data(), key_.size(), reinterpret_cast<const unsigned char*>(signingKey.data()),
                       signingKey.size(), reinterpret_cast<const unsigned char*>(context),
                       sizeof context - 1);
    static_assert(crypto_auth_hmacsha512256_BYTES == std::tuple_size_v<Tag>);
    crypto_auth_hmacsha512256_init(&keyed_, key_.data(), key_.size());
}

IdTokenSigner::~IdTokenSigner() {
    sodium_memzero(key_.data(), key_.size());
    sodium_memzero(&keyed_, sizeof keyed_);
}

// The same tag as crypto_auth (HMAC-SHA-512-256) with the key.
IdTokenSigner::Tag IdTokenSigner::MacOf(std::string_view body) const {
    // Finalising consumes a state, so a copy is used and keyed_ stays ready for the next token.
    auto state = keyed_;
    crypto_auth_hmacsha512256_update(&state, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    Tag tag;
    crypto_auth_hmacsha512256_final(&state, tag.data());
    sodium_memzero(&state, sizeof state);
    return tag;
}

std::string IdTokenSigner::Mac(std::string_view body) const {
    const auto tag = MacOf(body);
    char hex[std::tuple_size_v<Tag> * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, tag.data(), tag.size());
    return hex;
}

std::string IdTokenSigner::Issue(const std::string& userId, std::int64_t expiresAt) const {
    return Issue(userId, expiresAt, RandomHex(kNonceBytes));
}

std::string IdTokenSigner::Issue(const std::string& userId, std::int64_t expiresAt,
                                 const std::string& nonceHex) const {
    // The user id must be non-empty lower-case hex, or Verify will refuse the token; it is not
    // checked here.
    std::string body = userId + "." + std::to_string(expiresAt) + "." + nonceHex;
    return body + "." + Mac(body);
}

Result<IdClaims> IdTokenSigner::Verify(std::string_view token, std::int64_t now) const {
    const auto parts = SplitDots(token);
    if (parts.size() != 4 || !IsLowerHex(parts[0]) || !IsLowerHex(parts[2]) ||
        parts[3].size() != crypto_auth_BYTES * 2 || !IsLowerHex(parts[3])) {
        return Invalid("the ID token is malformed");
    }
    unsigned char tag[crypto_auth_BYTES];
    if (sodium_hex2bin(tag, sizeof tag, parts[3].data(), parts[3].size(), nullptr, nullptr, nullptr) != 0) {
        return Invalid("the ID token is malformed");
    }
    // Everything before the last dot, exactly as received: the MAC's 64 digits and one dot are cut
    // from the end. Rebuilding the text from parsed fields could differ from what was signed.
    const auto body = token.substr(0, token.size() - parts[3].size() - 1);
    // The comparison takes the same time wherever the tags differ. It comes before the expiry is
    // parsed, so only signed numbers are interpreted.
    if (sodium_memcmp(tag, MacOf(body).data(), sizeof tag) != 0) {
        return Invalid("the ID token's signature does not match");
    }
    std::int64_t expiresAt = 0;
    auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), expiresAt);
    // The number must fill the whole field: "17x" stops early and an overflowing value sets `ec`,
    // and both are refused.
    if (ec != std::errc{} || end != parts[1].data() + parts[1].size())
        return Invalid("the ID token is malformed");
    // The expiry second itself is already too late: with expiresAt 1000, a token passes at 999 and
    // fails at 1000.
    if (now >= expiresAt) return Invalid("the ID token has expired");
    return IdClaims{std::string(parts[0]), expiresAt};
}

}  // namespace ludo::service
