/*
 * Hands literal reply bodies to the decoders of the service's answers and checks the outcome, with
 * no server and no network. DecodeFailure gives an Error for whatever it is fed, while the
 * decoders of sessions, profiles and values answer either a result or an error. The bodies start
 * from well-formed JSON and break one thing at a time, so a failing row points at the rule that
 * was lost.
 */
#include <gtest/gtest.h>

#include "platform/online_client/reply_decoder.h"

namespace online_client {
namespace {

// A bare member without its outer braces, so that a test can close it alone as "{" + kUser + "}"
// or put more members after it.
const std::string kUser = R"("user":{"id":"u1","email":"a@b.co","displayName":"Ann"})";

TEST(ReplyDecoder, FailuresKeepTheServicesCodeAndTurnAnythingElseIntoUnavailable) {
    // The service's code survives only as a whole number that is not negative and fits, inside an
    // "error" object at the top level. 12 and 107 come through, while 12.5, -3, a number beyond 64
    // bits and the right object inside an array all give 109.
    const struct {
        const char* body;
        int code;
    } cases[] = {
        {R"({"error":{"code":12,"message":"wrong"}})", 12},
        {R"({"error":{"code":107}})", 107},
        {R"({"error":{"code":"NOT_FOUND"}})", 109},
        {R"({"error":{"code":12.5}})", 109},
        {R"({"error":{"code":-3}})", 109},
        {R"({"error":{"code":99999999999999999999}})", 109},
        {R"({"error":"NOT_FOUND"})", 109},
        {R"({"error":[1,2]})", 109},
        {R"([{"error":{"code":12}}])", 109},
        {"<html>Bad gateway</html>", 109},
        {"", 109},
        {"\xFF\xFE", 109},
    };
    // The status is 404 for every row, so a differing code can only have come from the body.
    for (const auto& c : cases) {
        const Error e = DecodeFailure(404, c.body);
        EXPECT_EQ(static_cast<int>(e.code), c.code) << c.body;
    }
    // With no message of the service to pass on, the text carries the HTTP status instead.
    EXPECT_EQ(DecodeFailure(502, "<html/>").message,
              "the server answered HTTP 502 without an error of the service");
    EXPECT_EQ(DecodeFailure(401, R"({"error":{"code":12,"message":7}})").message, "")
        << "a message that is no text";
}

TEST(ReplyDecoder, ASessionNeedsAUserTokensAndALifetimeInRange) {
    // Puts the good user in front of `rest`; the rows that need a broken or absent user spell out
    // the whole body instead.
    const auto session = [](const std::string& rest) { return "{" + kUser + "," + rest + "}"; };
    // Zero is the lowest lifetime allowed. 9223372036854775807 fits a signed 64-bit integer and is
    // still refused, as adding any later time to it would overflow; 18446744073709551615 would
    // turn into -1 if cast to signed.
    const struct {
        std::string body;
        bool ok;
    } cases[] = {
        {session(R"("idToken":"i","refreshToken":"r","expiresIn":3600)"), true},
        {session(R"("idToken":"i","refreshToken":"r","expiresIn":0)"), true},
        {session(R"("idToken":"i","refreshToken":"r","expiresIn":9223372036854775807)"), false},
        {session(R"("idToken":"i","refreshToken":"r","expiresIn":18446744073709551615)"), false},
        {session(R"("idToken":"i","refreshToken":"r","expiresIn":-1)"), false},
        {session(R"("idToken":"i","refreshToken":"r","expiresIn":1e300)"), false},
        {session(R"("idToken":"i","refreshToken":"r","expiresIn":"3600")"), false},
        {session(R"("idToken":"i","refreshToken":"r")"), false},
        {session(R"("idToken":7,"refreshToken":"r","expiresIn":3600)"), false},
        {session(R"("idToken":"","refreshToken":"r","expiresIn":3600)"), false},
        {session(R"("idToken":"i","expiresIn":3600)"), false},
        {R"({"user":{"id":5,"email":"a@b.co"},"idToken":"i","refreshToken":"r","expiresIn":1})", false},
        {R"({"user":{"email":"a@b.co"},"idToken":"i","refreshToken":"r","expiresIn":1})", false},
        {R"({"user":"u1","idToken":"i","refreshToken":"r","expiresIn":1})", false},
        {R"({"idToken":"i","refreshToken":"r","expiresIn":1})", false},
        {"null", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeSession(c.body);
        EXPECT_EQ(decoded.ok(), c.ok) << c.body;
        if (!decoded) {
            EXPECT_EQ(decoded.error().code, ErrorCode::Unavailable) << c.body;
        }
    }
    const auto good = DecodeSession(session(R"("idToken":"i","refreshToken":"r","expiresIn":3600)"));
    ASSERT_TRUE(good);
    // UserProfile takes id, display name, email, which is not the order in the JSON.
    EXPECT_EQ(good->user, (UserProfile{"u1", "Ann", "a@b.co"}));
    EXPECT_EQ(good->expiresInSeconds, 3600);
}

TEST(ReplyDecoder, ProfilesAndValues) {
    // A display name may be absent and is then empty, but one that is present must be text, so
    // null is refused. DecodeValue hands back any valid JSON, "null" included, and refuses a
    // quoted string whose byte is not UTF-8.
    EXPECT_EQ(DecodeProfile("{" + kUser + "}").value(), (UserProfile{"u1", "Ann", "a@b.co"}));
    EXPECT_EQ(DecodeProfile(R"({"user":{"id":"u1","email":"a@b.co"}})").value().displayName, "");
    EXPECT_FALSE(DecodeProfile(R"({"user":{"id":"u1","email":"a@b.co","displayName":null}})"));
    EXPECT_FALSE(DecodeProfile("{}"));
    EXPECT_EQ(DecodeValue(R"({"name":"x"})").value(), R"({"name":"x"})");
    EXPECT_EQ(DecodeValue("null").value(), "null");
    EXPECT_FALSE(DecodeValue("<html>"));
    EXPECT_FALSE(DecodeValue("\"\xFF\""));
}

}  // namespace
}  // namespace online_client
