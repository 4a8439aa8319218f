/*
 * Cuts the query off a request target and decodes the %XX escapes in the rest, failing on a
 * malformed escape.
 */
#include "target_path.h"

namespace ludo::server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

service::Result<std::string> DecodedPath(std::string_view target) {
    // Cut before decoding, so an escaped %3F stays in the path as '?'. Without a '?', find gives
    // npos and the whole target is kept.
    target = target.substr(0, target.find('?'));
    std::string out;
    out.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '%') {
            out += target[i];
            continue;
        }
        // Too few characters left counts as a bad digit: "%4" fails, while "%41" gives 4 * 16 + 1
        // = 65, 'A'.
        const int high = i + 2 < target.size() ? HexValue(target[i + 1]) : -1;
        const int low = i + 2 < target.size() ? HexValue(target[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return service::MakeError(service::ErrorCode::BadPath,
                                      "the path holds a malformed percent escape");
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace ludo::server
