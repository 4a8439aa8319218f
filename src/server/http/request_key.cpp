/*
 * Draws from a request the key, write terms and submit id by which a repeated write can be
 * recognised. The key RequestKeyOf accepts is passed to the other two, which do not check it
 * again.
 */
#include "request_key.h"

#include "server/core/crypto.h"

namespace ludo::server {

namespace {
constexpr std::size_t kMaxRequestKeyBytes = 255;
}  // namespace

service::Result<std::string> RequestKeyOf(const HttpRequest& req) {
    const auto header = req.find("Idempotency-Key");
    // Empty stands for no header at all; a header sent with an empty value fails the check below.
    if (header == req.end()) return std::string();
    const std::string key(header->value());
    bool visible = !key.empty() && key.size() <= kMaxRequestKeyBytes;
    for (unsigned char c : key) visible = visible && c > 0x20 && c < 0x7f;
    if (!visible)
        return service::MakeError(service::ErrorCode::InvalidArgument,
                                  "the Idempotency-Key must be 1 to 255 visible ASCII characters");
    return key;
}

service::WriteTerms TreeWriteTerms(const HttpRequest& req, const RequestContext& context, const std::string& path,
                                   const std::string& requestKey, std::int64_t windowSeconds) {
    service::WriteTerms terms;
    terms.arrivedMillis = context.arrivedMillis > 0 ? context.arrivedMillis : service::WallClockMillis();
    // Arrival at 1,000,000 with a window of 600 seconds gives 400,000.
    terms.forgetBeforeMillis = terms.arrivedMillis - windowSeconds * 1000;
    terms.requestKey = requestKey;
    // The newline keeps path "a" with body "bc" distinct from "ab" with "c".
    if (!requestKey.empty()) terms.fingerprint = service::SecretHash(path + "\n" + req.body());
    return terms;
}

std::string SubmitIdOf(const HttpRequest& req, const std::string& requestKey) {
    // A header sent empty still takes precedence over the key.
    if (const auto submit = req.find("X-Submit-Id"); submit != req.end()) return std::string(submit->value());
    return requestKey;
}

}  // namespace ludo::server
