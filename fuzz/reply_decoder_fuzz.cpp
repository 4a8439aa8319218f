// Arbitrary bytes as a server's reply: every decoder answers a value or an error, never throws.
#include <cstdint>
#include <string_view>

#include "platform/online_client/reply_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const int status = size > 0 ? 200 + data[0] * 2 : 500;
    (void)online_client::DecodeFailure(status, body);
    if (auto session = online_client::DecodeSession(body)) {
        const auto seconds = session->expiresInSeconds;
        if (seconds < 0 || seconds > online_client::kMaxExpiresInSeconds) __builtin_trap();
    }
    (void)online_client::DecodeProfile(body);
    (void)online_client::DecodeValue(body);
    return 0;
}
