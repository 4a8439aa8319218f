#include "language.h"

#include <atomic>

namespace words {

namespace {
// Written between scenes on the main thread; read by whatever makes a text, the online
// clients' completions included, which run on the main thread too. Atomic all the same, so a
// stray reader elsewhere costs nothing worse than an old choice.
std::atomic<Language> chosenLanguage{Language::English};
std::atomic<Digits> chosenDigits{Digits::Western};

constexpr std::string_view kBengaliDigits[] = {"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};

bool BengaliDigitsWanted() {
    return ChosenLanguage() == Language::Bangla && ChosenDigits() == Digits::Bengali;
}

// The Western digits of a text of the table written in the chosen digits.
std::string InChosenDigits(std::string_view text) {
    if (!BengaliDigitsWanted()) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c >= '0' && c <= '9') out += kBengaliDigits[c - '0'];
        else out += c;
    }
    return out;
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    for (std::size_t at = 0; at < pattern.size();) {
        if (pattern.compare(at, 2, "{}") == 0 && next != values.end()) {
            out += *next++;
            at += 2;
        } else {
            out += pattern[at++];
        }
    }
    return out;
}
}  // namespace

void Choose(Language language, Digits digits) {
    chosenLanguage = language;
    chosenDigits = digits;
}

Language ChosenLanguage() { return chosenLanguage; }
Digits ChosenDigits() { return chosenDigits; }

std::string_view LanguageCode(Language language) { return language == Language::Bangla ? "bn" : "en"; }

std::optional<Language> LanguageFromCode(std::string_view code) {
    if (code == "en") return Language::English;
    if (code == "bn") return Language::Bangla;
    return std::nullopt;
}

std::string_view DigitsCode(Digits digits) { return digits == Digits::Bengali ? "bengali" : "western"; }

std::optional<Digits> DigitsFromCode(std::string_view code) {
    if (code == "western") return Digits::Western;
    if (code == "bengali") return Digits::Bengali;
    return std::nullopt;
}

std::string Say(std::string_view english) {
    if (ChosenLanguage() == Language::Bangla)
        if (auto bangla = BanglaOf(english)) return InChosenDigits(*bangla);
    return std::string(english);
}

std::string Say(std::string_view englishPattern, std::initializer_list<std::string_view> values) {
    if (ChosenLanguage() == Language::Bangla)
        if (auto bangla = BanglaOf(englishPattern)) return Fill(InChosenDigits(*bangla), values);
    return Fill(englishPattern, values);
}

std::string Number(long long value) { return InChosenDigits(std::to_string(value)); }

std::string WithChosenDigits(std::string_view text) { return InChosenDigits(text); }

}  // namespace words
