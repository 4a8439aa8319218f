/*
 * Checks UTF-8 validation, repair, decoding, counting and cutting against two tables. The first
 * pairs raw bytes with their repaired form and drives validation and repair; the second pairs
 * well-formed text with its code points and drives the rest. Expectations do not stop the loops,
 * so each failure message carries its case.
 */
#include "utf8/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    std::string text;
    std::string repaired;  // equal to text when the text is valid
};

// U+FFFD in UTF-8. It must stay above kCases, whose rows are built from it during start-up in
// order of definition.
const std::string kFffd = "\xEF\xBF\xBD";

// The edges of each sequence length, and each way a sequence can be ill-formed.
const std::vector<Case> kCases = {
    {"empty", "", ""},
    {"ascii", "Player 1", "Player 1"},
    {"last one-byte and first two-byte", "\x7F\xC2\x80", "\x7F\xC2\x80"},
    {"last two-byte and first three-byte", "\xDF\xBF\xE0\xA0\x80", "\xDF\xBF\xE0\xA0\x80"},
    {"just below and above the surrogates", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
    {"first four-byte and U+10FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"Bangla", "\xE0\xA6\x86\xE0\xA6\xAF\xE0\xA6\xBC\xE0\xA7\x87\xE0\xA6\xB6\xE0\xA6\xBE",
     "\xE0\xA6\x86\xE0\xA6\xAF\xE0\xA6\xBC\xE0\xA7\x87\xE0\xA6\xB6\xE0\xA6\xBE"},
    {"stray continuation", "a\x80z", "a" + kFffd + "z"},
    {"overlong two-byte", "\xC0\xAF", kFffd + kFffd},
    {"overlong three-byte", "\xE0\x9F\xBF", kFffd + kFffd + kFffd},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", kFffd + kFffd + kFffd + kFffd},
    {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
    {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
    {"lead byte that never starts one", "\xF5\x80\x80\x80", kFffd + kFffd + kFffd + kFffd},
    {"cut off at the end", "ok\xE2\x82", "ok" + kFffd + kFffd},
    {"cut off by ascii", "\xE2\x82z", kFffd + kFffd + "z"},
};

TEST(Utf8, ValidTextIsKeptAndEveryIllFormedByteBecomesOneReplacement) {
    for (const auto& c : kCases) {
        // Validity is derived, not listed: "a\x80z" differs from its repaired text, so it must be
        // reported invalid. A valid row has to repeat its text exactly.
        const bool valid = c.text == c.repaired;
        EXPECT_EQ(utf8::IsValid(c.text), valid) << c.name;
        EXPECT_EQ(utf8::Repaired(c.text), c.repaired) << c.name;
        EXPECT_TRUE(utf8::IsValid(utf8::Repaired(c.text))) << c.name;
    }
}

TEST(Utf8, CharactersAreDecodedCountedAndCutWhole) {
    struct Decoded {
        std::string text;
        std::u32string characters;
    };
    const std::vector<Decoded> cases = {
        {"A", U"A"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE0\xA6\x86z", U"\u0986z"},
        {"\xEF\xBF\xBD", U"\uFFFD"},
        {"\xF0\x9F\x8E\xB2!", U"\U0001F3B2!"},
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        std::u32string decoded;
        // The loop has no step of its own: NextCharacter must move i past what it read, here 0, 3,
        // 4 for "\xE0\xA6\x86z", or it would never end.
        for (std::size_t i = 0; i < c.text.size();) decoded += utf8::NextCharacter(c.text, i);
        EXPECT_EQ(decoded, c.characters) << c.text;
        EXPECT_EQ(utf8::CountCharacters(c.text), c.characters.size()) << c.text;
        // Runs one past the length to cover asking for too much: two characters give counts 0, 1,
        // 2, 2.
        for (std::size_t keep = 0; keep <= c.characters.size() + 1; ++keep) {
            const std::string_view first = utf8::FirstCharacters(c.text, keep);
            // Catches a cut inside a multi-byte character, which would leave an incomplete
            // sequence.
            EXPECT_TRUE(utf8::IsValid(first)) << c.text << " cut to " << keep;
            EXPECT_EQ(utf8::CountCharacters(first), std::min(keep, c.characters.size())) << c.text;
        }
    }
}

}  // namespace
