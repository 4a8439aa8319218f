// Arbitrary text as a stored Argon2id hash: the project's parser accepts it exactly when
// libsodium decodes it, and what it accepts in ASCII is the one encoding of the fields it read.
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "server/core/argon2id_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto fields = ludo::service::ParseArgon2idString(text);
    // libsodium 1.0.18's base64 decoder reads bytes past 0x7f as digits of its own making.
    const bool ascii = std::all_of(data, data + size, [](std::uint8_t b) { return b < 0x80; });
    if (fields && ascii && ludo::service::EncodeArgon2idString(*fields) != text) __builtin_trap();
    // libsodium reads a C string, and its decode-only check none of 128 characters or more.
    if (text.find('\0') != std::string::npos) {
        if (fields) __builtin_trap();
    } else if (text.size() < crypto_pwhash_STRBYTES) {
        const bool theirs = crypto_pwhash_argon2id_str_needs_rehash(text.c_str(), 1, 8 * 1024) >= 0;
        if (fields.has_value() != theirs) __builtin_trap();
    }
    return 0;
}
