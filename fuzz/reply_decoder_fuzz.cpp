// Arbitrary bytes as a server's reply: every decoder answers a value or an error, never throws.
#include <cstdint>
#include <string_view>

#include "platform/online/reply_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const int status = size > 0 ? 200 + data[0] * 2 : 500;
    (void)ludo::online::DecodeFailure(status, body);
    if (auto session = ludo::online::DecodeSession(body)) {
        const auto seconds = session->expiresInSeconds;
        if (seconds < 0 || seconds > ludo::online::kMaxExpiresInSeconds) __builtin_trap();
    }
    (void)ludo::online::DecodeProfile(body);
    (void)ludo::online::DecodeValue(body);
    return 0;
}
