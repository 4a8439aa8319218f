/*
 * Checks that bytes are well-formed UTF-8 and decodes single characters from text already known to
 * be so; the decoder does no validation of its own.
 */
#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace ludo::service {

bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        // Runs of ASCII, most of any text, a word at a time.
        std::uint64_t word = 0;
        // The mask picks the top bit of each of the eight bytes, so byte order does not matter;
        // memcpy allows any alignment.
        if (i + 8 <= n && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // The second byte's range narrows for the edge leads: E0 80 would be overlong, ED A0
            // would start the surrogates at U+D800, and F4 90 would pass U+10FFFF.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > n || s[i + 1] < low || s[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

char32_t DecodeValidUtf8(std::string_view validText, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(validText[i++]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the lead's payload bits: for C3 A9, C3 & 1F gives 3, then 3 << 6 | 29 gives
    // E9.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra && i < validText.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(validText[i++]) & 0x3F);
    return c;
}

}  // namespace ludo::service
