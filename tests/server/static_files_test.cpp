/*
 * Tests static file serving from its single decisions up to whole answers. Three tables cover the
 * headers that follow from a file name, the mapping of a request target to a path inside the site
 * folder, and the ranking of Accept-Encoding. The fixture then runs StaticFiles over a temporary
 * folder and checks its two steps: AnswerAtOnce answers when no long read is needed and otherwise
 * gives nothing, and Answer does the read, after which a file that fits the memory budget can be
 * answered at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/http/accept_encoding.h"
#include "server/http/site_names.h"
#include "server/http/site_path.h"
#include "server/http/static_files.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

struct NameCase {
    std::string name;
    std::string contentType;
    bool contentAddressed;
};

// The rows count a name as content-addressed when a part of the file's own name, before the
// extension, is a run of lowercase hex with a digit in it. Runs of 8, 12 and 16 pass, and a run of
// 7 does not.
TEST(SiteNames, TypesAndCacheLifetimesFollowTheName) {
    const std::vector<NameCase> cases = {
        {"index.html", "text/html; charset=utf-8", false},
        {"ludo.js", "text/javascript; charset=utf-8", false},
        {"worker.mjs", "text/javascript; charset=utf-8", false},
        {"ludo.wasm", "application/wasm", false},
        {"ludo.data", "application/octet-stream", false},
        {"list.json", "application/json", false},
        {"manifest.webmanifest", "application/manifest+json", false},
        {"sw.js", "text/javascript; charset=utf-8", false},
        {"icons/icon-192.png", "image/png", false},
        {"board.svg", "image/svg+xml", false},
        {"style.css", "text/css; charset=utf-8", false},
        {"sounds/dice.wav", "audio/wav", false},
        {"fonts/DejaVuSans.ttf", "font/ttf", false},
        {"favicon.ico", "image/x-icon", false},
        {"LOUD.PNG", "image/png", false},
        {"match.script", "text/plain; charset=utf-8", false},
        {"README", "application/octet-stream", false},
        {"archive.tar.xz", "application/octet-stream", false},
        {"ludo.3f9a1c0e.wasm", "application/wasm", true},
        {"ludo-0123abcd4567.js", "text/javascript; charset=utf-8", true},
        {"assets/ludo_9f86d081884c7d65.data", "application/octet-stream", true},
        {"3f9a1c0e.js", "text/javascript; charset=utf-8", true},
        {"deadbeef.js", "text/javascript; charset=utf-8", false},     // hex letters, but a word
        {"ludo.3f9a1c0.wasm", "application/wasm", false},               // seven digits
        {"ludo.3F9A1C0E.wasm", "application/wasm", false},              // not lowercase
        {"ludo.3f9a1c0z.wasm", "application/wasm", false},              // not hex
        {"ludo.wasm.3f9a1c0e", "application/octet-stream", false},      // the extension is no hash
        {"3f9a1c0e/ludo.wasm", "application/wasm", false},              // only the file's own name counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContentTypeOf(c.name), c.contentType);
        EXPECT_EQ(IsContentAddressed(c.name), c.contentAddressed);
        // A year (365 * 86400 = 31536000 seconds) without asking again fits a name that changes
        // with its content. Other names can get new bytes under the same name, so the browser must
        // revalidate them.
        EXPECT_EQ(CacheControlOf(c.name),
                  c.contentAddressed ? "public, max-age=31536000, immutable" : "no-cache");
    }
}

struct PathCase {
    std::string target;
    std::string relative;  // empty: refused with `code`
    // The default lets the malformed targets leave the code out; rows that expect a path never
    // look at it.
    service::ErrorCode code = service::ErrorCode::BadPath;
};

// The refusals hold for the decoded text: /%2e%2e/etc/passwd fares like /../etc/passwd, and
// /%2egit like a plain dot name. Malformed or escaping targets give BadPath, while hidden names
// give NotFound, as if no such file were there.
TEST(SitePaths, NameAFileInsideTheFolderOrAreRefused) {
    using service::ErrorCode;
    const std::vector<PathCase> cases = {
        {"/", "index.html"},
        {"/?script=match.script", "index.html"},
        {"/ludo.wasm", "ludo.wasm"},
        {"/icons/icon-192.png?v=2", "icons/icon-192.png"},
        {"/sub/", "sub/index.html"},
        {"/a%20b.txt", "a b.txt"},
        {"/%252e%252e/x", "%2e%2e/x"},  // decoded once: a file's odd name, not a parent
        {"/%C0%AE%C0%AE/x", "\xC0\xAE\xC0\xAE/x"},
        {"/..", ""},
        {"/../etc/passwd", ""},
        {"/sub/../../etc/passwd", ""},
        {"/./index.html", ""},
        {"/%2e%2e/etc/passwd", ""},
        {"/%2E%2E/etc/passwd", ""},
        {"/.%2e/etc/passwd", ""},
        {"/..%2fetc%2fpasswd", ""},
        {"/%2e%2e%2Fetc%2Fpasswd", ""},
        {"/..\\etc\\passwd", ""},
        {"/..%5cetc%5cpasswd", ""},
        {"/..%5Cetc", ""},
        {"//etc/passwd", ""},
        {"/sub//x", ""},
        {"/index.html%00.png", ""},
        {"/a%0a", ""},
        {"/a%7f", ""},
        {"/%G1", ""},
        {"/%2", ""},
        {"etc/passwd", ""},
        {"http://host/index.html", ""},
        {"*", ""},
        {"", ""},
        {"/.env", "", ErrorCode::NotFound},
        {"/sub/.git/config", "", ErrorCode::NotFound},
        {"/%2egit/config", "", ErrorCode::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto relative = SitePathOf(c.target);
        // Empty can stand for a refusal because no accepted target maps to an empty path; even "/"
        // becomes index.html.
        if (c.relative.empty()) {
            ASSERT_FALSE(relative.ok()) << relative.value();
            EXPECT_EQ(relative.error().code, c.code) << relative.error().message;
        } else {
            ASSERT_TRUE(relative.ok()) << relative.error().message;
            EXPECT_EQ(relative.value(), c.relative);
        }
    }
}

struct EncodingCase {
    std::string header;
    // In order of preference, so the comparison checks the ranking as well as the set. The views
    // point at string literals, which outlive the table.
    std::vector<std::string_view> accepted;
};

// A higher q ranks first, and a missing q counts as 1, so "br;q=0.5, gzip" puts gzip ahead. A
// coding's own entry beats the star: in "gzip;q=0.2, *;q=0.5" br takes 0.5 from the star while
// gzip stays at 0.2.
TEST(AcceptEncoding, AllowsWhatTheClientNamesByPreference) {
    const std::vector<EncodingCase> cases = {
        {"", {}},
        {"identity", {}},
        {"gzip, deflate, br, zstd", {"br", "gzip"}},
        {"gzip", {"gzip"}},
        {"GZIP", {"gzip"}},
        {"x-gzip", {"gzip"}},
        {"br;q=0.5, gzip", {"gzip", "br"}},
        {"gzip;q=1.0 , br ; q=0.9", {"gzip", "br"}},
        {"br;q=0, gzip", {"gzip"}},
        {"br;q=0.000", {}},
        {"*", {"br", "gzip"}},
        {"*;q=0", {}},
        {"*, br;q=0", {"gzip"}},
        {"gzip;q=0.2, *;q=0.5", {"br", "gzip"}},
        {"br;q=2", {}},      // out of range: taken as refusing
        {"br;q=high", {}},
        {"br;level=5", {"br"}},
        {",,br,,", {"br"}},
        {"brotli, gzipped", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The order offered here settles ties: "gzip, deflate, br, zstd" yields br first although
        // the client names gzip before it.
        EXPECT_EQ(AcceptedEncodings(c.header, {"br", "gzip"}), c.accepted);
    }
}

class StaticFilesTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories((site_.path() / name).parent_path());
        // Opening truncates, so a second Write replaces the file. The temporary stream closes at
        // the end of the statement, which puts the bytes in the file before the next request reads
        // it.
        std::ofstream(site_.path() / name, std::ios::binary) << bytes;
    }
    static HttpRequest Get(const std::string& target) { return HttpRequest{http::verb::get, target, 11}; }

    testing::TempDir site_;
};

TEST_F(StaticFilesTest, ALargeFileIsReadOffTheSocketThreadOnceThenServedFromMemory) {
    const std::string small = "<h1>small</h1>";
    const std::string large(200 * 1024, 'w');
    Write("index.html", small);
    Write("ludo.wasm", large);
    // The limits are 64 KiB for a read on the spot and 1 MiB for what is kept in memory. The 200
    // KiB file lies between them: too large for the first, small enough to be kept.
    StaticFiles files(site_.path(), StaticFileLimits{64 * 1024, 1 << 20});

    auto page = files.AnswerAtOnce(Get("/"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body(), small) << "a small file is read on the spot";

    EXPECT_FALSE(files.AnswerAtOnce(Get("/ludo.wasm")))
        << "a large file not yet in memory needs a pool thread";
    EXPECT_EQ(files.Answer(Get("/ludo.wasm")).body(), large);
    auto again = files.AnswerAtOnce(Get("/ludo.wasm"));
    ASSERT_TRUE(again) << "once read, it is in memory";
    EXPECT_EQ(again->body(), large);

    // A new build replaces the file: what was kept is no longer served.
    const std::string rebuilt(300 * 1024, 'n');
    Write("ludo.wasm", rebuilt);
    // Five seconds ahead makes the new modification time differ from the first one even where file
    // times are coarse.
    std::filesystem::last_write_time(site_.path() / "ludo.wasm",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_FALSE(files.AnswerAtOnce(Get("/ludo.wasm")));
    EXPECT_EQ(files.Answer(Get("/ludo.wasm")).body(), rebuilt);
}

TEST_F(StaticFilesTest, AnswersWithoutAReadNeedNoPoolThread) {
    Write("ludo.wasm", std::string(200 * 1024, 'w'));
    StaticFiles files(site_.path(), StaticFileLimits{64 * 1024, 1 << 20});
    auto head = Get("/ludo.wasm");
    head.method(http::verb::head);
    auto answer = files.AnswerAtOnce(head);
    ASSERT_TRUE(answer) << "HEAD reads nothing";
    EXPECT_EQ(answer->body(), "");
    // HEAD must announce the length a GET would send, 204800 bytes, although its own body is
    // empty.
    EXPECT_EQ(answer->at(http::field::content_length), std::to_string(200 * 1024));

    for (const std::string target : {"/missing.wasm", "/../ludo.wasm"}) {
        SCOPED_TRACE(target);
        auto refusal = files.AnswerAtOnce(Get(target));
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->result(), http::status::ok);
    }
}

TEST_F(StaticFilesTest, AFileLargerThanTheMemoryBudgetIsStillServed) {
    const std::string large(300 * 1024, 'b');
    Write("ludo.data", large);
    // The file's 300 KiB exceed the whole 256 KiB budget. The second round matters most: had the
    // first Answer kept the bytes, AnswerAtOnce would now find them.
    StaticFiles files(site_.path(), StaticFileLimits{64 * 1024, 256 * 1024});
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(files.AnswerAtOnce(Get("/ludo.data"))) << "never kept, so always read on a pool thread";
        EXPECT_EQ(files.Answer(Get("/ludo.data")).body(), large);
    }
}

// A wrong root fails in the constructor, before any request is answered, whether the path is a
// plain file or does not exist.
TEST(StaticFilesRoot, MustBeAFolder) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    EXPECT_THROW(StaticFiles(dir.path() / "file"), std::runtime_error);
    EXPECT_THROW(StaticFiles(dir.path() / "missing"), std::runtime_error);
    EXPECT_NO_THROW(StaticFiles(dir.path()));
}

}  // namespace
}  // namespace ludo::server
