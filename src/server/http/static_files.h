#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/core/error.h"
#include "http_message.h"

namespace ludo::server {

// The files of a site's folder (the game built for the browser), served beside the API from
// the same origin: GET and HEAD, a precompressed ".br" or ".gz" sibling where the client takes
// it, ETags, and no file outside the folder, through a symbolic link neither. Contents are
// kept in memory while their files' size, inode and modification time stay the same.
struct StaticFileLimits {
    // A file not yet in memory and larger than this is read on a pool thread: see AnswerAtOnce.
    std::size_t readOnTheSpotBytes = 64 * 1024;
    std::size_t cacheBytes = 64 * 1024 * 1024;
};

class StaticFiles {
public:
    // Throws std::runtime_error when `root` is not a directory.
    explicit StaticFiles(const std::filesystem::path& root, StaticFileLimits limits = {});

    // Whether the request is for the site: whatever the API's own routes do not take.
    static bool Serves(const HttpRequest& req);
    // What makes a page cross-origin isolated (SharedArrayBuffer, threads): on every answer of a
    // server that serves a site, the API's included.
    static void AddIsolationHeaders(HttpResponse& res);

    // The answer, when it needs no read of a large file; nothing when it does, and then Answer
    // (which may take as long as the read) belongs on a pool thread.
    std::optional<HttpResponse> AnswerAtOnce(const HttpRequest& req);
    HttpResponse Answer(const HttpRequest& req);

private:
    // What makes two reads of a file the same content, as stat tells it.
    struct Version {
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanos = 0;
        bool operator==(const Version&) const = default;
    };
    struct Found {
        std::string path;  // canonical, inside the root
        Version version;
    };
    struct Content {
        Version version;
        std::shared_ptr<const std::string> bytes;
    };

    std::optional<HttpResponse> Answer(const HttpRequest& req, bool mayRead);
    std::optional<Found> Find(const std::string& relative) const;
    std::shared_ptr<const std::string> Cached(const Found& file);
    service::Result<Content> Read(const Found& file);
    void Keep(const std::string& path, const Content& content);

    std::string root_;  // canonical, without a trailing '/'
    StaticFileLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Content> cache_;
    std::size_t cachedBytes_ = 0;
};

}  // namespace ludo::server
