#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// The language the game speaks and the digits it writes numbers in: one choice for the whole
// process, made from the player's preferences before a scene is authored.
namespace words {

enum class Language { English, Bangla };
enum class Digits { Western, Bengali };

void Choose(Language language, Digits digits);
Language ChosenLanguage();
Digits ChosenDigits();

// "en" or "bn", as the settings file and the scripted mode's state keep it.
std::string_view LanguageCode(Language language);
std::optional<Language> LanguageFromCode(std::string_view code);
// "western" or "bengali".
std::string_view DigitsCode(Digits digits);
std::optional<Digits> DigitsFromCode(std::string_view code);

// The text in the chosen language: `english` itself, or its Bangla from the table.
std::string Say(std::string_view english);
// A text with holes: each "{}" of the pattern (or of its Bangla) takes the next value, so the
// English result is the pattern filled in as it reads.
std::string Say(std::string_view englishPattern, std::initializer_list<std::string_view> values);
// A number in the chosen digits (Bengali digits only when Bangla is spoken).
std::string Number(long long value);
// A text's Western digits in the chosen digits, for numbers that were made as text.
std::string WithChosenDigits(std::string_view text);

// The Bangla of an English text or pattern, when the table has one.
std::optional<std::string_view> BanglaOf(std::string_view english);
// Every English text and pattern that the table holds, for the tests that lay each one out.
const std::initializer_list<std::pair<std::string_view, std::string_view>>& BanglaTable();

}  // namespace words
