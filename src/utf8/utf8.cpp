/*
 * Checks, repairs, counts, cuts and decodes UTF-8 text. IsValid and Repaired accept arbitrary
 * bytes and share SequenceLength as their one definition of well-formed. The other functions rely
 * on text that has been through either of them: they look only at lead and continuation bits and
 * report no errors.
 */
#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at `i`, or 0 when none starts there.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
    else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
    else if (lead >= 0xEE && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;  // nothing past U+10FFFF
    else return 0;
    // Must precede the reads below, which would otherwise run past the end of a cut-off sequence.
    if (i + length > s.size()) return 0;
    // The narrowed range rejects overlong forms such as E0 80 80, whose second byte is below A0.
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!IsContinuation(at(i + k))) return 0;
    return length;
}

}  // namespace

bool IsValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, most of any text, a word at a time.
        std::uint64_t word = 0;
        // The length test comes first so that memcpy never reads past the end; it also avoids an
        // unaligned read. A set top bit in any byte sends the loop to the check of a single
        // sequence.
        if (i + 8 <= text.size() && (std::memcpy(&word, text.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const std::size_t n = SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = SequenceLength(text, i)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement);
            // Moves one byte only, so a good sequence right after a bad byte survives: E2 82 41
            // becomes two replacements and "A".
            ++i;
        }
    }
    return out;
}

std::size_t CountCharacters(std::string_view validText) {
    std::size_t count = 0;
    for (unsigned char c : validText)
        if (!IsContinuation(c)) ++count;
    return count;
}

std::string_view FirstCharacters(std::string_view validText, std::size_t maxCharacters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < validText.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(validText[i]))) continue;
        // Tested at the lead byte of the next character, so the cut falls after the last
        // continuation byte of the one before. With a maximum of 0 the result is empty.
        if (seen == maxCharacters) return validText.substr(0, i);
        ++seen;
    }
    return validText;
}

// Needs `i` to be inside the text, since the first byte is read unchecked.
char32_t NextCharacter(std::string_view validText, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(validText[i++]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask strips the length bits from the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F, leaving 2; the two following bytes add six bits each, giving 0x20AC.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra && i < validText.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(validText[i++]) & 0x3F);
    return c;
}

}  // namespace utf8
