/*
 * Chooses the Content-Type and Cache-Control of a file from its name alone, without opening it.
 * Both lookups first cut the folders off, so a dot or a hash in a folder's name has no effect.
 * CacheControlOf rests on IsContentAddressed, which looks for a hash among the parts of the name.
 */
#include "site_names.h"

#include <array>
#include <utility>

namespace ludo::server {
namespace {

// Extensions are lowercase and without the dot, as EqualsIgnoringCase needs. The count must equal
// the rows: a larger one would add empty pairs, and a name ending in a dot would match one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"wasm", "application/wasm"},
    {"data", "application/octet-stream"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"css", "text/css; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"script", "text/plain; charset=utf-8"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"webp", "image/webp"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp3", "audio/mpeg"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
}};

std::string_view BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lowers only a, so b has to be lowercase already.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != b[i]) return false;
    }
    return true;
}

// The required digit keeps words spelled in hex letters, such as deadbeef, from passing as hashes.
bool IsHash(std::string_view part) {
    bool digit = false;
    for (const char c : part) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c < 'a' || c > 'f') {
            return false;
        }
    }
    return part.size() >= 8 && digit;
}

}  // namespace

std::string_view ContentTypeOf(std::string_view fileName) {
    const auto name = BaseName(fileName);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    const auto extension = name.substr(dot + 1);
    for (const auto& [ext, type] : kTypes) {
        if (EqualsIgnoringCase(extension, ext)) return type;
    }
    return "application/octet-stream";
}

bool IsContentAddressed(std::string_view fileName) {
    auto name = BaseName(fileName);
    name = name.substr(0, name.rfind('.'));  // the extension is never the hash
    std::size_t start = 0;
    // For ludo.3f9a1c0e.wasm the name is now ludo.3f9a1c0e; the part ludo fails, and 3f9a1c0e,
    // eight characters with digits among them, passes.
    while (start <= name.size()) {
        auto end = name.find_first_of(".-_", start);
        if (end == std::string_view::npos) end = name.size();
        if (IsHash(name.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

std::string_view CacheControlOf(std::string_view fileName) {
    return IsContentAddressed(fileName) ? "public, max-age=31536000, immutable" : "no-cache";
}

}  // namespace ludo::server
