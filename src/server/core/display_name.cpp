/*
 * Checks a player's name in one walk over its code points and words the first problem as a clause
 * to follow other text.
 */
#include "display_name.h"

#include <cstdio>

#include "utf8/utf8.h"

namespace ludo::service {

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// "U+202E".
std::string CodePointName(char32_t c) {
    // The longest output fits: "U+", eight hex digits and the closing NUL take 11 bytes.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace

bool IsForbiddenInName(char32_t c) {
    const bool control = IsControl(c);
    const bool embeddingOrOverride = c >= 0x202A && c <= 0x202E;
    const bool isolate = c >= 0x2066 && c <= 0x2069;
    return control || embeddingOrOverride || isolate;
}

std::string NameProblem(std::string_view name, std::size_t maxCharacters) {
    if (!utf8::IsValid(name)) return "it is not valid UTF-8";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = utf8::NextCharacter(name, i);
        if (IsForbiddenInName(c)) {
            const char* kind = IsControl(c) ? "a control character" : "a text-direction character";
            return std::string("it holds ") + kind + " (" + CodePointName(c) + ")";
        }
        ++characters;
    }
    // Length is judged after the walk, so a name that is both too long and holds a forbidden
    // character is refused for the character.
    if (characters > maxCharacters) return "it is longer than " + std::to_string(maxCharacters) + " characters";
    return {};
}

}  // namespace ludo::service
