/*
 * Turns a request target into a relative file path, or an error. The query is cut off, encoded
 * separators are refused on the raw text, and the decoded path is then checked by character and by
 * segment while the result is built.
 */
#include "site_path.h"

#include "target_path.h"

namespace ludo::server {
namespace {

using service::ErrorCode;
using service::MakeError;

// Runs before decoding, since afterwards a %2f could not be told from a real '/'.
bool HoldsEncodedSeparator(std::string_view target) {
    for (std::size_t at = target.find('%'); at != std::string_view::npos && at + 2 < target.size();
         at = target.find('%', at + 1)) {
        const auto escape = target.substr(at + 1, 2);
        if (escape == "2f" || escape == "2F" || escape == "5c" || escape == "5C") return true;
    }
    return false;
}

service::Status CheckSegment(std::string_view segment) {
    if (segment.empty()) return MakeError(ErrorCode::BadPath, "the path holds an empty segment");
    if (segment == "." || segment == "..")
        return MakeError(ErrorCode::BadPath, "the path holds a \".\" or \"..\" segment");
    // Names with a leading dot are answered as missing. The test for "." and ".." has to come
    // first, as both also start with a dot.
    if (segment.front() == '.') return MakeError(ErrorCode::NotFound, "no such file");
    return service::Ok{};
}

}  // namespace

service::Result<std::string> SitePathOf(std::string_view target) {
    target = target.substr(0, target.find('?'));
    if (!target.starts_with('/')) return MakeError(ErrorCode::BadPath, "the path must start with '/'");
    if (HoldsEncodedSeparator(target))
        return MakeError(ErrorCode::BadPath, "the path holds an encoded '/' or '\\'");
    auto decoded = DecodedPath(target);
    if (!decoded) return decoded.error();
    const std::string& path = decoded.value();
    // unsigned char keeps UTF-8 bytes above 0x7f from comparing as negative and so as control
    // characters.
    for (const unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) return MakeError(ErrorCode::BadPath, "the path holds a control character");
        if (c == '\\') return MakeError(ErrorCode::BadPath, "the path holds a backslash");
    }
    std::string relative;
    std::size_t start = 1;
    while (start < path.size()) {
        const auto end = path.find('/', start);
        const auto segment =
            std::string_view(path).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (auto ok = CheckSegment(segment); !ok) return ok.error();
        relative.append(segment);
        if (end == std::string::npos) return relative;
        relative += '/';
        start = end + 1;
    }
    // "/" gives index.html and "/a/" gives a/index.html, while "/a" has already returned a.
    return relative + "index.html";  // the path names a folder
}

}  // namespace ludo::server
