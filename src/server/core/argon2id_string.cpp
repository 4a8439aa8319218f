/*
 * Converts between the text form of an Argon2id hash and its fields. Parsing consumes a view from
 * the front, with the Take helpers checking one piece each, and applies the bounds once everything
 * is decoded. Encoding writes the same layout back without checking bounds, so its caller must
 * supply valid fields.
 */
#include "argon2id_string.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>

namespace ludo::service {
namespace {

constexpr std::uint32_t kVersion = 19;
constexpr std::size_t kMinSaltBytes = 8;
constexpr std::size_t kMinTagBytes = 16;
constexpr std::uint32_t kMaxLanes = 0xffffff;
constexpr std::uint32_t kMinKiBPerLane = 8;
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;

// Leaves `text` as it was on a mismatch; on success it advances past the prefix, ready for the
// next helper.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Digits only, "0" or without a leading zero, at most 2^32 - 1.
bool TakeDecimal(std::string_view& text, std::uint32_t& value) {
    std::size_t digits = 0;
    std::uint64_t acc = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        acc = acc * 10 + static_cast<std::uint64_t>(text[digits] - '0');
        // Checked after every digit, so `acc` stays below 2^36 and cannot wrap however long the
        // digits run: 4294967295 passes, 4294967296 does not.
        if (acc > UINT32_MAX) return false;
        ++digits;
    }
    if (digits == 0 || (text[0] == '0' && digits > 1)) return false;
    value = static_cast<std::uint32_t>(acc);
    text.remove_prefix(digits);
    return true;
}

// libsodium's own decoder, so that canonical trailing bits and lengths are judged as it does.
bool TakeBase64(std::string_view text, std::string& out) {
    // Decoded bytes are fewer than their base64 characters, so the text's length is room enough
    // until the true size is known.
    out.resize(text.size());
    std::size_t size = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder may stop at a foreign character and still succeed, so the
    // end has to be compared with the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &size, &end, kVariant) != 0 ||
        end != text.data() + text.size())
        return false;
    out.resize(size);
    return true;
}

std::string Base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      kVariant);
    out.pop_back();  // the terminating zero
    return out;
}

}  // namespace

std::optional<Argon2idString> ParseArgon2idString(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    Argon2idString s;
    std::uint32_t version = 0;
    if (!TakePrefix(text, "$argon2id$v=") || !TakeDecimal(text, version) || version != kVersion ||
        !TakePrefix(text, "$m=") || !TakeDecimal(text, s.memoryKiB) || !TakePrefix(text, ",t=") ||
        !TakeDecimal(text, s.passes) || !TakePrefix(text, ",p=") || !TakeDecimal(text, s.lanes) ||
        !TakePrefix(text, "$"))
        return std::nullopt;
    // Splits at the first '$'; a further one would fall into the tag, where it is not base64 and
    // is refused.
    const auto split = text.find('$');
    if (split == std::string_view::npos || !TakeBase64(text.substr(0, split), s.salt) ||
        !TakeBase64(text.substr(split + 1), s.tag))
        return std::nullopt;
    // The memory floor grows with the lanes: one needs 8 KiB, four need 32.
    if (s.salt.size() < kMinSaltBytes || s.tag.size() < kMinTagBytes || s.passes < 1 || s.lanes < 1 ||
        s.lanes > kMaxLanes || s.memoryKiB < std::uint64_t{kMinKiBPerLane} * s.lanes)
        return std::nullopt;
    return s;
}

std::string EncodeArgon2idString(const Argon2idString& fields) {
    return "$argon2id$v=" + std::to_string(kVersion) + "$m=" + std::to_string(fields.memoryKiB) +
           ",t=" + std::to_string(fields.passes) + ",p=" + std::to_string(fields.lanes) + "$" +
           Base64(fields.salt) + "$" + Base64(fields.tag);
}

}  // namespace ludo::service
