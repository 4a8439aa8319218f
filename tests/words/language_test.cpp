/*
 * Checks that texts come out in the chosen language and digits. The fixture tests set the choice
 * with Choose, then compare what Say and Number return with literal text, so the order of calls
 * within a test matters. The table test walks the Bangla table itself, using two small helpers to
 * count holes and spot Bengali letters. The last test takes the codes for languages and digits
 * there and back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "words/language.h"

namespace {

using words::Digits;
using words::Language;
using words::Say;

// The choice is the process's: each test starts from and goes back to English.
class LanguageTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this runs even after a failed check and no
    // Bangla choice leaks into the next test.
    ~LanguageTest() override { words::Choose(Language::English, Digits::Western); }
};

std::size_t Holes(std::string_view text) {
    std::size_t n = 0;
    // Stepping by 2 passes the hole just found: "{} and {}" counts 2.
    for (auto at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++n;
    return n;
}

// The casts matter where char is signed, as 0xE0 would then compare as negative. Writing i + 1 <
// size() keeps an empty text from wrapping below zero.
bool HasBengali(std::string_view text) {
    // U+0980 to U+09FF are E0 A6 80 to E0 A7 BF in UTF-8.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xE0 &&
            (static_cast<unsigned char>(text[i + 1]) == 0xA6 || static_cast<unsigned char>(text[i + 1]) == 0xA7))
            return true;
    return false;
}

TEST_F(LanguageTest, EnglishIsEveryTextAsWrittenWithItsHolesFilledInOrder) {
    EXPECT_EQ(Say("Your turn"), "Your turn");
    EXPECT_EQ(Say("Not in the table"), "Not in the table");
    EXPECT_EQ(Say("{}'s turn", {"Ayesha"}), "Ayesha's turn");
    EXPECT_EQ(Say("Rolled {}: no token can move", {words::Number(3)}), "Rolled 3: no token can move");
    EXPECT_EQ(Say("{}: {}", {"Red", "a player (you)"}), "Red: a player (you)");
    EXPECT_EQ(Say("{} and {}", {"one"}), "one and {}") << "a hole without a value stays";
    words::Choose(Language::English, Digits::Bengali);
    EXPECT_EQ(words::Number(10000), "10000") << "Bengali digits go with Bangla only";
    EXPECT_EQ(Say("Watch a video: +10 coins"), "Watch a video: +10 coins");
}

TEST_F(LanguageTest, BanglaComesFromTheTableInTheChosenDigitsAndValuesStayAsGiven) {
    words::Choose(Language::Bangla, Digits::Western);
    EXPECT_EQ(Say("Your turn"), "আপনার পালা");
    EXPECT_EQ(Say("{}'s turn", {"Ayesha"}), "Ayesha-এর পালা");
    EXPECT_EQ(Say("Watch a video: +10 coins"), "ভিডিও দেখুন: +10 কয়েন");
    EXPECT_EQ(Say("Not in the table"), "Not in the table");
    EXPECT_EQ(words::Number(2027), "2027");

    words::Choose(Language::Bangla, Digits::Bengali);
    // Digits written in the table's own text change too, not just filled-in values.
    EXPECT_EQ(Say("Watch a video: +10 coins"), "ভিডিও দেখুন: +১০ কয়েন");
    EXPECT_EQ(words::Number(1234567890), "১২৩৪৫৬৭৮৯০");
    EXPECT_EQ(words::Number(-5), "-৫");
    // The Bangla sentence opens with the number, and one Bengali digit takes three bytes, so
    // substr(0, 3) is exactly that digit.
    EXPECT_EQ(Say("Rolled {}: no token can move", {words::Number(6)}).substr(0, 3), "৬");
    // A room code or an e-mail address is what it is, digits and all.
    EXPECT_EQ(Say("Room code: {}", {"AB12"}), "রুম কোড: AB12");
    EXPECT_EQ(words::WithChosenDigits("3:05"), "৩:০৫");
}

TEST(BanglaTableTest, EveryEntryIsBanglaWithTheSameHolesAndNoEnglishTextTwice) {
    std::set<std::string_view> seen;
    for (const auto& [english, bangla] : words::BanglaTable()) {
        EXPECT_TRUE(seen.insert(english).second) << "twice: " << english;
        // Say fills holes in order, so a translation with fewer holes would lose a value and one
        // with more would show a bare {}.
        EXPECT_EQ(Holes(english), Holes(bangla)) << english;
        EXPECT_TRUE(HasBengali(bangla)) << english << " -> " << bangla;
        EXPECT_FALSE(HasBengali(english)) << english;
        // Looked up again, a Bangla text is no key: a text is never translated twice.
        EXPECT_FALSE(words::BanglaOf(bangla)) << bangla;
    }
}

TEST(LanguageCodesTest, CodesReadBackAndNothingElseReadsAsAChoice) {
    for (auto l : {Language::English, Language::Bangla}) EXPECT_EQ(words::LanguageFromCode(words::LanguageCode(l)), l);
    for (auto d : {Digits::Western, Digits::Bengali}) EXPECT_EQ(words::DigitsFromCode(words::DigitsCode(d)), d);
    // Literal codes are pinned because the round trip above would still pass if both directions
    // changed together.
    EXPECT_EQ(words::LanguageCode(Language::English), "en");
    EXPECT_EQ(words::LanguageCode(Language::Bangla), "bn");
    // Matching is exact: case and a trailing space count.
    for (const char* bad : {"", "EN", "Bangla", "bn ", "fr"}) EXPECT_FALSE(words::LanguageFromCode(bad)) << bad;
    for (const char* bad : {"", "Western", "arabic"}) EXPECT_FALSE(words::DigitsFromCode(bad)) << bad;
}

}  // namespace
