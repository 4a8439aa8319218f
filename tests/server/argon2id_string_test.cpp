/*
 * Holds the parser of Argon2id strings to libsodium's own decoding. One table of strings, each
 * with its expected verdict, feeds the first two tests: libsodium and the parser must both give
 * that verdict, and each accepted string must come back unchanged from the encoder. The other
 * tests read a string libsodium wrote, compare verdicts on bytes past ASCII, and put a NUL into a
 * right hash. The helpers build salts and tags that are the same in every run, so a failing case
 * can be repeated.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

#include "server/core/argon2id_string.h"
#include "server/core/crypto.h"

namespace ludo::service {
namespace {

// Tag hashes this password and the verifying calls present it, so the table's first string is a
// right hash and a refusal of it can only come from its form.
constexpr std::string_view kPassword = "pw";

// A fixed pattern that wraps at 256: 11, 48, 85 and so on. As 37 is odd, no value repeats within
// 256 bytes, so lost or swapped bytes change the result.
std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(37 * i + 11);
    return bytes;
}

// The encoded length counts a closing NUL, which pop_back drops: 16 bytes give 23, of which 22 are
// digits. The variant without padding is the one used inside Argon2 strings.
std::string Base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    out.pop_back();
    return out;
}

// libsodium's raw tag of kPassword at 8 KiB and one pass, for its standard salt size.
std::string Tag(const std::string& salt, std::size_t bytes) {
    EnsureSodium();
    std::string tag(bytes, '\0');
    // crypto_pwhash takes no salt length and reads 16 bytes whatever it is given, so a shorter
    // salt would be read past its end.
    EXPECT_EQ(salt.size(), std::size_t{crypto_pwhash_SALTBYTES});
    EXPECT_EQ(crypto_pwhash(reinterpret_cast<unsigned char*>(tag.data()), tag.size(), kPassword.data(),
                            kPassword.size(), reinterpret_cast<const unsigned char*>(salt.data()), 1, 8 * 1024,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    return tag;
}

// libsodium's own verdict on an encoding. Its rehash check decodes without hashing but reads
// no string of 128 characters or more; those are put to a verify with the right password
// (such cases carry a right tag).
bool LibsodiumAccepts(const std::string& text) {
    EnsureSodium();
    // The rehash check gives -1 for a string it cannot decode, and 0 or 1 for one it can,
    // depending on whether the costs match. Both of the latter count as accepted, so a string that
    // asks for 4294967295 KiB is judged without that memory being allocated.
    if (text.size() < crypto_pwhash_STRBYTES)
        return crypto_pwhash_argon2id_str_needs_rehash(text.c_str(), 1, 8 * 1024) >= 0;
    return crypto_pwhash_argon2id_str_verify(text.c_str(), kPassword.data(), kPassword.size()) == 0;
}

struct Case {
    std::string text;
    bool accepted;
};

// Each case changes one part of a right string and keeps the others, so a refusal points at that
// part. The unchanged string has to stay first, because later tests take it with front().
std::vector<Case> Cases() {
    const std::string salt = Bytes(16), saltText = Base64(salt), tagText = Base64(Tag(salt, 32));
    const auto with = [&](const std::string& params, const std::string& s, const std::string& t) {
        return "$argon2id$" + params + "$" + s + "$" + t;
    };
    // The tag belongs to m=8,t=1,p=1 and this salt only. Under other parameters or salts it is
    // wrong, which does not matter as long as the string stays below 128 characters and is merely
    // decoded.
    const auto params = [&](const std::string& p) { return with(p, saltText, tagText); };
    const auto salted = [&](const std::string& s) { return with("v=19$m=8,t=1,p=1", s, tagText); };
    const auto tagged = [&](const std::string& t) { return with("v=19$m=8,t=1,p=1", saltText, t); };
    const std::string base = params("v=19$m=8,t=1,p=1");
    // 16 bytes leave two bits in the last of 22 characters: 'B' sets one of the four that must be zero.
    std::string loose = saltText;
    loose.back() = 'B';
    // Several cases sit on either side of a limit. Argon2 wants 8 KiB for each lane, so two lanes
    // pass with m=16 and fail with m=15, and 16777215 lanes need 134217720. A salt has at least 8
    // bytes and a tag at least 16. The tags of 65 and 100 bytes make strings of 137 and 184
    // characters, which LibsodiumAccepts has to verify, so they are computed and not made up.
    return {
        {base, true},
        {params("v=19$m=4294967295,t=4294967295,p=1"), true},
        {params("v=19$m=16,t=1,p=2"), true},
        {params("v=19$m=134217720,t=1,p=16777215"), true},  // 8 KiB for each of the most lanes
        {params("v=19$m=0,t=1,p=1"), false},
        {params("v=19$m=7,t=1,p=1"), false},
        {params("v=19$m=15,t=1,p=2"), false},
        {params("v=19$m=08,t=1,p=1"), false},
        {params("v=19$m=00,t=1,p=1"), false},
        {params("v=19$m=0008,t=1,p=1"), false},
        {params("v=19$m=8,t=01,p=1"), false},
        {params("v=19$m=8,t=1,p=01"), false},
        {params("v=019$m=8,t=1,p=1"), false},
        {params("v=19$m=4294967296,t=1,p=1"), false},
        {params("v=19$m=18446744073709551616,t=1,p=1"), false},
        {params("v=19$m=8,t=0,p=1"), false},
        {params("v=19$m=8,t=4294967296,p=1"), false},
        {params("v=19$m=8,t=1,p=0"), false},
        {params("v=19$m=4294967295,t=1,p=16777216"), false},
        {params("v=19$m=+8,t=1,p=1"), false},
        {params("v=19$m=-8,t=1,p=1"), false},
        {params("v=19$m= 8,t=1,p=1"), false},
        {params("v=19$m=8 ,t=1,p=1"), false},
        {params("v=19$m=0x8,t=1,p=1"), false},
        {params("v=19$m=,t=1,p=1"), false},
        {params("v=18$m=8,t=1,p=1"), false},
        {params("v=16$m=8,t=1,p=1"), false},
        {params("v=$m=8,t=1,p=1"), false},
        {params("m=8,t=1,p=1"), false},
        {params("v=19$t=1,m=8,p=1"), false},
        {params("v=19$M=8,t=1,p=1"), false},
        {params("v=19$m=8,t=1,p=1,keyid=AAAAAAAAAAA"), false},
        {params("v=19$m=8,t=1,p=1,data=AAAAAAAAAAA"), false},
        {params("v=19$m=8,t=1"), false},
        {"$Argon2id" + base.substr(9), false},
        {"$argon2i" + base.substr(9), false},
        {"$argon2d" + base.substr(9), false},
        {" " + base, false},
        {salted(Base64(Bytes(8))), true},
        {salted(Base64(Bytes(9))), true},
        {salted(Base64(Bytes(10))), true},
        {salted(Base64(Bytes(7))), false},
        {salted(""), false},
        {salted(saltText + "=="), false},
        {salted(saltText.substr(0, 21)), false},  // one character past a whole byte
        {salted(loose), false},
        {salted(saltText.substr(0, 10) + "-" + saltText.substr(11)), false},
        {salted(saltText.substr(0, 10) + "_" + saltText.substr(11)), false},
        {salted(saltText.substr(0, 10) + " " + saltText.substr(10)), false},
        {tagged(Base64(Bytes(16))), true},
        {tagged(Base64(Bytes(15))), false},
        {tagged(Base64(Tag(salt, 65))), true},   // longer than the workspace computes itself
        {tagged(Base64(Tag(salt, 100))), true},  // past libsodium's 128-character strings
        {tagged(tagText + "="), false},
        {tagged(tagText.substr(0, 42)), false},
        {tagged(""), false},
        {base + "$", false},
        {base + "\n", false},
        {base + " ", false},
        {base.substr(0, base.rfind('$')), false},
        {with("v=19$m=8,t=1,p=1", saltText + "$" + saltText, tagText), false},
        {std::string(), false},
        {"$argon2id$", false},
    };
}

TEST(Argon2idStringTest, AcceptsExactlyWhatLibsodiumDecodes) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.text);
        // The table is checked against the linked libsodium first, so a wrong expectation shows up
        // here and not as a fault of the parser.
        EXPECT_EQ(LibsodiumAccepts(c.text), c.accepted);
        EXPECT_EQ(ParseArgon2idString(c.text).has_value(), c.accepted);
    }
}

// Parsing keeps only values, so two spellings of one value, such as m=8 and m=08, would encode to
// the same text. Getting each accepted string back unchanged shows that no second spelling gets
// through.
TEST(Argon2idStringTest, EveryAcceptedStringIsTheOneEncodingOfItsFields) {
    for (const auto& c : Cases()) {
        if (!c.accepted) continue;
        const auto fields = ParseArgon2idString(c.text);
        ASSERT_TRUE(fields) << c.text;
        EXPECT_EQ(EncodeArgon2idString(*fields), c.text);
    }
}

TEST(Argon2idStringTest, ReadsTheFieldsLibsodiumWrote) {
    EnsureSodium();
    char text[crypto_pwhash_STRBYTES];
    // The limits are 3 passes and 64 * 1024 bytes. The string counts memory in KiB, so 64 is read
    // back below.
    ASSERT_EQ(crypto_pwhash_str_alg(text, "pw", 2, 3, 64 * 1024, crypto_pwhash_ALG_ARGON2ID13), 0);
    const auto fields = ParseArgon2idString(text);
    ASSERT_TRUE(fields) << text;
    EXPECT_EQ(fields->memoryKiB, 64u);
    EXPECT_EQ(fields->passes, 3u);
    EXPECT_EQ(fields->lanes, 1u);
    EXPECT_EQ(fields->salt.size(), std::size_t{crypto_pwhash_SALTBYTES});
    EXPECT_EQ(fields->tag.size(), 32u);
    EXPECT_EQ(EncodeArgon2idString(*fields), text);
}

// libsodium 1.0.18 reads a byte past 0x7f in base64 as a digit (later versions refuse it): the
// verdict follows the libsodium linked, whichever it is.
TEST(Argon2idStringTest, JudgesBytesPastAsciiAsTheLinkedLibsodiumDoes) {
    const std::string base = Cases().front().text;
    const std::string tag = base.substr(base.rfind('$') + 1), params = base.substr(0, base.rfind('$') + 1);
    // The first two texts replace a digit of the 43 in the tag, the one at index 16 and the last,
    // and keep its length. The third puts a byte in front of the tag and makes it 44 long.
    for (const std::string& text : {params + tag.substr(0, 16) + "\xc0" + tag.substr(17),
                                    params + tag.substr(0, 42) + "\xff", params + "\x80" + tag}) {
        EXPECT_EQ(ParseArgon2idString(text).has_value(), LibsodiumAccepts(text)) << text;
    }
}

// A stored string goes to libsodium as a C string, which would end at the NUL.
TEST(Argon2idStringTest, RefusesANulAnywhere) {
    const std::string base = Cases().front().text;
    // The NUL goes in front, inside the algorithm's name, before the last digit and after the end.
    // In the last place the text up to the NUL is a complete right hash of kPassword, so code that
    // stopped there would accept it.
    for (const std::size_t at : {std::size_t{0}, std::size_t{5}, base.size() - 1, base.size()}) {
        std::string text = base;
        text.insert(at, 1, '\0');
        EXPECT_FALSE(ParseArgon2idString(text)) << at;
        EXPECT_FALSE(VerifyPassword(text, kPassword)) << at;
    }
}

}  // namespace
}  // namespace ludo::service
