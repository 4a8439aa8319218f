#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ludo::service {

// The fields of an encoded Argon2id (version 1.3) hash:
// $argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<tag>
struct Argon2idString {
    std::uint32_t memoryKiB = 0, passes = 0, lanes = 0;
    std::string salt, tag;  // raw bytes
};

// Accepts exactly what libsodium's crypto_pwhash_argon2id_str_verify decodes: the fields in
// that order, decimals without sign or leading zeros that fit 32 bits, canonical base64
// without padding, and the bounds libsodium checks (m >= 8 p, t >= 1, 1 <= p < 2^24, a salt of
// at least 8 bytes, a tag of at least 16). A NUL anywhere is refused: libsodium would stop
// reading there.
std::optional<Argon2idString> ParseArgon2idString(std::string_view text);

// The one encoding of `fields`, as libsodium writes it.
std::string EncodeArgon2idString(const Argon2idString& fields);

}  // namespace ludo::service
