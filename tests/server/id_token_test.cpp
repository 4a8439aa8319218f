/*
 * Pins down the id token format and what makes a token invalid. A token is a body of user id,
 * expiry second and nonce joined by dots, then one more dot and a hex tag computed over the body.
 * The first test builds such tokens with bare libsodium calls and expects the signer to issue the
 * same text and accept it. The second hands the signer altered, foreign, expired and empty tokens
 * and expects InvalidToken.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "server/core/id_token.h"

namespace ludo::service {
namespace {

const std::string kSigningKey = "id-token-test-key-0123456789abcdef0123456789";

// A token as the first servers signed it, with crypto_auth under the key derived from the
// setting: tokens already in clients' hands must keep verifying.
std::string SignedAsBefore(const std::string& body) {
    unsigned char key[crypto_auth_KEYBYTES];
    const char context[] = "ludo id token v1";
    // The setting is the hashed message and the context string is the hash's key. Subtracting 1
    // leaves out the terminating NUL, so 16 bytes go in; counting the NUL would derive another key
    // and no tag would match.
    crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(kSigningKey.data()),
                       kSigningKey.size(), reinterpret_cast<const unsigned char*>(context), sizeof context - 1);
    unsigned char tag[crypto_auth_BYTES];
    crypto_auth(tag, reinterpret_cast<const unsigned char*>(body.data()), body.size(), key);
    // Two hex digits per tag byte, plus the NUL that sodium_bin2hex writes.
    char hex[sizeof tag * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, tag, sizeof tag);
    return body + "." + hex;
}

TEST(IdToken, TokensSignedBeforeStillVerifyAndAreIssuedTheSame) {
    ASSERT_GE(sodium_init(), 0);
    const IdTokenSigner signer(kSigningKey);
    const std::string nonce = "0123456789abcdef0123456789abcdef";
    for (const std::string user : {"a", "f8141b2650e372585067509f7001f96a"}) {
        SCOPED_TRACE(user);
        const auto token = SignedAsBefore(user + ".2000000000." + nonce);
        EXPECT_EQ(signer.Issue(user, 2000000000, nonce), token);
        auto claims = signer.Verify(token, 1999999999);
        ASSERT_TRUE(claims.ok()) << claims.error().message;
        EXPECT_EQ(claims->userId, user);
        EXPECT_EQ(claims->expiresAt, 2000000000);
    }
}

TEST(IdToken, ForgedMalformedAndExpiredTokensAreRefused) {
    const IdTokenSigner signer(kSigningKey);
    const auto good = signer.Issue("abc", 2000000000);
    std::string flipped = good;
    // The replacement differs from the old digit whatever it was: '0' becomes '1', anything else
    // becomes '0'.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    std::string otherUser = good;
    otherUser[0] = 'b';
    // The number is the time passed to Verify. The untouched token is refused at 2000000000
    // because a token has already expired in its expiry second.
    const std::vector<std::pair<std::string, std::int64_t>> refused = {
        {flipped, 1},
        {otherUser, 1},
        {IdTokenSigner("another-key-0123456789abcdef0123456789abc").Issue("abc", 2000000000), 1},
        {good, 2000000000},
        {good.substr(0, good.size() - 2), 1},
        {"", 1},
    };
    for (const auto& [token, now] : refused) {
        SCOPED_TRACE(token);
        auto claims = signer.Verify(token, now);
        ASSERT_FALSE(claims.ok());
        EXPECT_EQ(claims.error().code, ErrorCode::InvalidToken);
    }
    // One second before expiry the same token passes, so the refusals above come from the changes
    // and not from a bad starting token.
    EXPECT_TRUE(signer.Verify(good, 1999999999).ok());
}

}  // namespace
}  // namespace ludo::service
