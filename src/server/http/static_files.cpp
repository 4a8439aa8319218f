/*
 * Answers GET and HEAD requests with files from one folder, choosing a compressed sibling when the
 * client takes one. A request goes through SitePathOf to a relative name, through Find to a
 * canonical path with its stat version, and then to a 304, a HEAD answer, or the bytes from Cached
 * or Read. The private Answer does this for both public entry points, and mayRead decides whether
 * a large uncached file is read or given up as nullopt. The cache and its byte count are shared
 * between threads under mutex_, while files are read outside the lock.
 */
#include "static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "accept_encoding.h"
#include "http_api.h"
#include "http_errors.h"
#include "site_names.h"
#include "site_path.h"
#include "target_path.h"

namespace ludo::server {
namespace {

using service::ErrorCode;
using service::MakeError;

struct Encoding {
    std::string_view coding;  // as Accept-Encoding and Content-Encoding name it
    std::string_view suffix;  // of the precompressed sibling's name
};
constexpr std::array<Encoding, 2> kEncodings{{{"br", ".br"}, {"gzip", ".gz"}}};

// Size and time in hex, then the suffix, all in quotes: 4096 bytes, time 255 and ".br" give
// "1000-ff.br". The suffix keeps the encodings of one file apart even when size and time agree.
// With the suffixes above the text has at most 38 characters, so the buffer holds it.
std::string EntityTag(std::int64_t size, std::int64_t modifiedNanos, std::string_view suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "\"%llx-%llx%.*s\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(modifiedNanos), static_cast<int>(suffix.size()),
                  suffix.data());
    return text;
}

// If-None-Match compares weakly: "W/" on either side does not matter.
bool MatchesAny(std::string_view ifNoneMatch, std::string_view tag) {
    while (!ifNoneMatch.empty()) {
        const auto comma = ifNoneMatch.find(',');
        auto candidate = ifNoneMatch.substr(0, comma);
        // Without a comma this was the last candidate, and the empty view ends the loop.
        ifNoneMatch = comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
        while (!candidate.empty() && candidate.front() == ' ') candidate.remove_prefix(1);
        while (!candidate.empty() && candidate.back() == ' ') candidate.remove_suffix(1);
        if (candidate.starts_with("W/")) candidate.remove_prefix(2);
        if (candidate == "*" || candidate == tag) return true;
    }
    return false;
}

std::int64_t ModifiedNanos(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

HttpResponse Refusal(const service::Error& error, unsigned version) {
    auto res = ErrorResponse(error);
    res.version(version);
    return res;
}

}  // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root, StaticFileLimits limits) : limits_(limits) {
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(root, ec);
    if (ec || !std::filesystem::is_directory(canonical, ec))
        throw std::runtime_error("the web root " + root.string() + " is not a directory");
    root_ = canonical.string();
    // Turns "/" into an empty string, so that root_ + "/" in Find is "/" and not "//", which no
    // canonical path starts with.
    if (root_.ends_with('/')) root_.pop_back();  // the root of the file system
}

bool StaticFiles::Serves(const HttpRequest& req) {
    const auto path = DecodedPath(req.target());
    // A target that cannot be decoded counts as the site's rather than the API's.
    return !path || !HttpApi::IsApiPath(path.value());
}

void StaticFiles::AddIsolationHeaders(HttpResponse& res) {
    res.set("Cross-Origin-Opener-Policy", "same-origin");
    res.set("Cross-Origin-Embedder-Policy", "require-corp");
    res.set("Cross-Origin-Resource-Policy", "same-origin");
}

std::optional<HttpResponse> StaticFiles::AnswerAtOnce(const HttpRequest& req) { return Answer(req, false); }

// Dereferenced without a check: the private Answer returns nullopt only when mayRead is false.
HttpResponse StaticFiles::Answer(const HttpRequest& req) { return std::move(*Answer(req, true)); }

std::optional<StaticFiles::Found> StaticFiles::Find(const std::string& relative) const {
    std::error_code ec;
    // Resolves every link, so a link that leads out of the root is found out here.
    const auto path = std::filesystem::canonical(root_ + "/" + relative, ec).string();
    // The slash matters: with the root /srv/site, a plain prefix test would also let /srv/site2/a
    // pass.
    if (ec || !path.starts_with(root_ + "/")) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Found{path, Version{st.st_dev, st.st_ino, st.st_size, ModifiedNanos(st)}};
}

std::shared_ptr<const std::string> StaticFiles::Cached(const Found& file) {
    std::lock_guard lock(mutex_);
    const auto it = cache_.find(file.path);
    // A stale entry is left in place; Keep replaces it once the new content has been read.
    if (it == cache_.end() || it->second.version != file.version) return nullptr;
    return it->second.bytes;
}

service::Result<StaticFiles::Content> StaticFiles::Read(const Found& file) {
    // Not following a link: one put in the file's place since it was found could lead anywhere;
    // and not waiting on a pipe put there, which fstat then refuses.
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return MakeError(ErrorCode::NotFound, "no such file");
        return MakeError(ErrorCode::StorageFailure, "the file cannot be read");
    }
    struct stat st {};
    std::string bytes;
    bool failed = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    if (!failed) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t have = 0;
        while (have < bytes.size()) {
            const auto n = ::read(fd, bytes.data() + have, bytes.size() - have);
            // A signal came before any byte was read, so the same range is asked for again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;  // or shortened meanwhile: then what is there is what it holds now
            have += static_cast<std::size_t>(n);
        }
        bytes.resize(have);
    }
    ::close(fd);
    // The client learns nothing of the server's folders.
    if (failed) return MakeError(ErrorCode::StorageFailure, "the file cannot be read");
    // The size is that of the bytes read, not the one fstat gave, so the version and the ETag made
    // from it describe what is really held.
    Content content{Version{st.st_dev, st.st_ino, static_cast<std::int64_t>(bytes.size()), ModifiedNanos(st)},
                    std::make_shared<const std::string>(std::move(bytes))};
    Keep(file.path, content);
    return content;
}

void StaticFiles::Keep(const std::string& path, const Content& content) {
    const auto size = content.bytes->size();
    // Content over the whole budget would empty the cache and still not fit.
    if (size > limits_.cacheBytes) return;
    std::lock_guard lock(mutex_);
    // The file may have changed, or two threads may have read it at once. The old entry goes
    // first, since emplace does not overwrite a key and cachedBytes_ must stay the sum of the
    // entries' sizes.
    if (auto it = cache_.find(path); it != cache_.end()) {
        cachedBytes_ -= it->second.bytes->size();
        cache_.erase(it);
    }
    // A site is a handful of files, far below the budget: past it, start again rather than track use.
    if (cachedBytes_ + size > limits_.cacheBytes) {
        // With 60 MiB held and the default budget of 64 MiB, a 5 MiB file clears everything and
        // leaves 5 MiB counted. Bytes already handed out by Cached live on through their
        // shared_ptr.
        cache_.clear();
        cachedBytes_ = 0;
    }
    cache_.emplace(path, content);
    cachedBytes_ += size;
}

std::optional<HttpResponse> StaticFiles::Answer(const HttpRequest& req, bool mayRead) {
    const auto version = req.version();
    const auto method = req.method();
    if (method != http::verb::get && method != http::verb::head) {
        auto res =
            Refusal(MakeError(ErrorCode::InvalidArgument, "the site's files take GET and HEAD only"), version);
        res.result(http::status::method_not_allowed);
        res.set(http::field::allow, "GET, HEAD");
        return res;
    }
    const auto relative = SitePathOf(req.target());
    if (!relative) return Refusal(relative.error(), version);
    // The plain file must exist even when a sibling is what gets sent: its modification time is
    // what siblings are measured against.
    const auto original = Find(relative.value());
    if (!original) return Refusal(MakeError(ErrorCode::NotFound, "no such file"), version);

    Found file = *original;
    std::string_view coding, suffix;
    std::vector<std::string_view> wanted;
    for (const auto& e : kEncodings) wanted.push_back(e.coding);
    for (const auto accepted : AcceptedEncodings(req[http::field::accept_encoding], wanted)) {
        // Needs every accepted coding to be one of wanted, as the search result is dereferenced
        // directly.
        const auto& e = *std::find_if(kEncodings.begin(), kEncodings.end(),
                                      [&](const Encoding& k) { return k.coding == accepted; });
        auto sibling = Find(relative.value() + std::string(e.suffix));
        // One older than its original was left behind by an earlier build: never served.
        if (sibling && sibling->version.modifiedNanos >= original->version.modifiedNanos) {
            file = std::move(*sibling);
            coding = e.coding;
            suffix = e.suffix;
            break;
        }
    }

    HttpResponse res{http::status::ok, version};
    // Goes by the requested name, not the sibling's, so app.js.br is labelled as app.js would be.
    res.set(http::field::content_type, ContentTypeOf(relative.value()));
    res.set(http::field::cache_control, CacheControlOf(relative.value()));
    // Set on the plain file too, because a shared cache must know that another client may get
    // other bytes for this target.
    res.set(http::field::vary, "Accept-Encoding");
    res.set("X-Content-Type-Options", "nosniff");
    if (!coding.empty()) res.set(http::field::content_encoding, coding);

    // Made from stat alone, so a 304 or a HEAD opens no file and AnswerAtOnce can give either for
    // a file of any size.
    auto tag = EntityTag(file.version.size, file.version.modifiedNanos, suffix);
    if (MatchesAny(req[http::field::if_none_match], tag)) {
        res.result(http::status::not_modified);
        res.set(http::field::etag, tag);
        return res;
    }
    if (method == http::verb::head) {
        res.set(http::field::etag, tag);
        res.content_length(static_cast<std::uint64_t>(file.version.size));
        return res;
    }
    auto bytes = Cached(file);
    if (!bytes) {
        // With the default limit a file of 65536 bytes is still read here, and one of 65537 gives
        // nullopt.
        if (!mayRead && static_cast<std::size_t>(file.version.size) > limits_.readOnTheSpotBytes)
            return std::nullopt;
        auto content = Read(file);
        if (!content) return Refusal(content.error(), version);
        bytes = content->bytes;
        // The file may have changed between Find and the open in Read, so the tag has to follow
        // the bytes actually sent.
        tag = EntityTag(content->version.size, content->version.modifiedNanos, suffix);
    }
    res.set(http::field::etag, tag);
    res.body() = *bytes;
    return res;
}

}  // namespace ludo::server
