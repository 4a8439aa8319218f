/*
 * Compares the Argon2id workspace with libsodium, once for each of its two Code values. Raw tags
 * must agree bit for bit, a hash made on one side must verify on the other, and both must refuse
 * the same respelt strings. Each test keeps one workspace for all its calls, so anything left over
 * from an earlier hash or a refused string would show in a later result.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

#include "server/core/argon2id.h"

namespace ludo::service {
namespace {

using Code = Argon2idWorkspace::Code;

// The parameter picks the Code the workspace runs, and each TEST_P below runs once per value.
class Argon2idWorkspaceTest : public ::testing::TestWithParam<Code> {};

TEST_P(Argon2idWorkspaceTest, DerivesLibsodiumsTagBitForBit) {
    struct Case {
        std::uint32_t passes, memoryKiB;
        std::string password;
        std::size_t tagBytes;
    };
    // Argon2 works on a multiple of four blocks per lane, so 4099 KiB fills 4096 blocks, yet the
    // number 4099 itself goes into the first hash. An implementation that rounded too early would
    // give another tag.
    const std::vector<Case> cases = {
        {2, 19456, "bench-password-1", 32},  // the server's cost
        {1, 8, "", 16},                      // the least memory, an empty password
        {3, 100, "p\xc3\xa4sswort", 64},
        {1, 4099, "not a multiple of four blocks", 32},
        {2, 64, "a tag longer than one BLAKE2b output", 100},
    };
    // Memory goes from 19456 KiB down to 8 and up again to 4099, so blocks left by a larger case
    // must not leak into a smaller one.
    Argon2idWorkspace workspace(GetParam());
    unsigned char salt[crypto_pwhash_SALTBYTES];
    for (std::size_t i = 0; i < sizeof salt; ++i) salt[i] = static_cast<unsigned char>(31 * i + 7);
    for (const auto& c : cases) {
        SCOPED_TRACE("t=" + std::to_string(c.passes) + " m=" + std::to_string(c.memoryKiB));
        std::vector<unsigned char> expected(c.tagBytes), tag(c.tagBytes);
        // libsodium counts memory in bytes and Derive in KiB: 19456 becomes 19922944. The cast
        // widens before the multiplication.
        ASSERT_EQ(crypto_pwhash(expected.data(), expected.size(), c.password.data(), c.password.size(), salt,
                                c.passes, std::size_t{c.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13),
                  0);
        ASSERT_TRUE(workspace.Derive(c.password, salt, sizeof salt, c.passes, c.memoryKiB, tag.data(),
                                     tag.size()));
        EXPECT_EQ(tag, expected);
    }
}

// Both directions are needed: a workspace that erred the same way in hashing and verifying would
// still agree with itself.
TEST_P(Argon2idWorkspaceTest, ItsHashesAndLibsodiumsVerifyEitherWay) {
    Argon2idWorkspace workspace(GetParam());
    const PasswordCost cost;
    const auto ours = workspace.Hash("correct horse", cost);
    ASSERT_TRUE(ours);
    EXPECT_TRUE(ours->starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << *ours;
    EXPECT_TRUE(VerifyPassword(*ours, "correct horse"));
    EXPECT_FALSE(VerifyPassword(*ours, "correct horsE"));
    EXPECT_NE(workspace.Hash("correct horse", cost).value(), *ours);  // a fresh salt each time

    const auto theirs = HashPassword("battery staple", cost).value();
    EXPECT_TRUE(workspace.Verify(theirs, "battery staple"));
    EXPECT_FALSE(workspace.Verify(theirs, "battery stapler"));
    EXPECT_TRUE(workspace.Verify(*ours, "correct horse"));  // the same buffer, used again
}

TEST_P(Argon2idWorkspaceTest, LeavesOtherEncodingsToLibsodiumAndRefusesMalformedOnes) {
    Argon2idWorkspace workspace(GetParam());
    char argon2i[crypto_pwhash_STRBYTES];
    // libsodium takes no fewer than three passes for Argon2i, so this cannot go down to the single
    // pass used for the other hash.
    ASSERT_EQ(crypto_pwhash_str_alg(argon2i, "older", 5, 3, 64 * 1024, crypto_pwhash_ALG_ARGON2I13), 0);
    EXPECT_TRUE(workspace.Verify(argon2i, "older"));
    EXPECT_FALSE(workspace.Verify(argon2i, "newer"));

    const auto good = workspace.Hash("pw", PasswordCost{1, 64 * 1024}).value();
    // In order: nothing at all, a memory cost that is no number, a tag cut from 43 digits to 33,
    // no tag, a separator too many, and zero passes in front of the real salt and tag. The + 4
    // skips the four characters of p=1$.
    for (const std::string& bad : {std::string(), std::string("$argon2id$v=19$m=abc,t=2,p=1$AAAA$AAAA"),
                                   good.substr(0, good.size() - 10), good.substr(0, good.rfind('$')),
                                   good + "$", std::string("$argon2id$v=19$m=64,t=0,p=1$") +
                                                   good.substr(good.find("p=1$") + 4)}) {
        EXPECT_FALSE(workspace.Verify(bad, "pw")) << bad;
    }
    // The refusals before must leave the workspace fit for a right hash.
    EXPECT_TRUE(workspace.Verify(good, "pw"));
}

// Spellings of a right hash that libsodium's verify refuses must not pass here either, though
// their values and tag are right.
TEST_P(Argon2idWorkspaceTest, VerifiesExactlyTheStringsLibsodiumVerifies) {
    Argon2idWorkspace workspace(GetParam());
    const auto good = workspace.Hash("pw", PasswordCost{1, 8 * 1024}).value();
    ASSERT_TRUE(good.starts_with("$argon2id$v=19$m=8,t=1,p=1$")) << good;
    // Replaces the first match in a copy of the hash. The text looked for must be there, as
    // replace throws on npos; the assertion above makes sure of it. Base64 has no comma or dollar
    // sign, so a match cannot lie in the salt or tag.
    const auto respelt = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    const std::vector<std::pair<std::string, bool>> cases = {
        {good, true},
        {respelt("m=8,", "m=08,"), false},
        {respelt("m=8,", "m=0008,"), false},
        {respelt("t=1,", "t=01,"), false},
        {respelt("p=1$", "p=01$"), false},
        {respelt("v=19$", "v=019$"), false},
        {good + "=", false},
        {respelt("$argon2id$", "$argon2i$"), false},
    };
    for (const auto& [text, verifies] : cases) {
        EXPECT_EQ(crypto_pwhash_str_verify(text.c_str(), "pw", 2) == 0, verifies) << text;
        EXPECT_EQ(workspace.Verify(text, "pw"), verifies) << text;
    }
    EXPECT_FALSE(workspace.Verify(good + std::string(1, '\0'), "pw"));  // libsodium would read up to the NUL
}

// GoogleTest wants the names of a suite's parameters to be unique, so a further Code needs its own
// name in this function.
INSTANTIATE_TEST_SUITE_P(EachCode, Argon2idWorkspaceTest, ::testing::Values(Code::Fastest, Code::Portable),
                         [](const auto& info) { return info.param == Code::Fastest ? "Fastest" : "Portable"; });

}  // namespace
}  // namespace ludo::service
