/*
 * Draws room codes and brings typed ones to the form they are stored in.
 */
#include "room_code.h"

#include <sodium.h>

#include <stdexcept>

namespace ludo::service {

std::string NewRoomCode() {
    // A result of 1 means the library was already started, so calling this every time is fine.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    std::string code;
    for (std::size_t i = 0; i < kRoomCodeLength; ++i)
        code += kRoomCodeAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kRoomCodeAlphabet.size()))];
    return code;
}

std::optional<std::string> NormalisedRoomCode(std::string_view typed) {
    if (typed.size() != kRoomCodeLength) return std::nullopt;
    std::string code;
    for (char c : typed) {
        // Only ASCII letters are folded: "ab2cd3" becomes "AB2CD3".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kRoomCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
        code += c;
    }
    return code;
}

}  // namespace ludo::service
