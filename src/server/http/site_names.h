#pragma once

#include <string_view>

namespace ludo::server {

// The Content-Type of a file by the extension of its name; application/octet-stream for any
// other.
std::string_view ContentTypeOf(std::string_view fileName);

// Whether a file's name carries a hash of its content (a part of at least eight lowercase hex
// digits, one of them a digit, between '.', '-' or '_', as in "ludo.3f9a1c0e.wasm"): such a
// file never changes under its name, so clients may keep it for good.
bool IsContentAddressed(std::string_view fileName);

// The Cache-Control for a file: a year and immutable when its name is content-addressed;
// otherwise the client asks again every time (cheaply, with its ETag), so the page, the
// service worker and the manifest name the files of one version.
std::string_view CacheControlOf(std::string_view fileName);

}  // namespace ludo::server
