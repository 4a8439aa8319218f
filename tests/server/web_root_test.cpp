/*
 * Starts a real server on a temporary site folder and checks over HTTP what it answers: types,
 * index pages, compressed siblings, caching, methods, and which targets are refused. A test first
 * puts its files in place, then calls Start(), then sends requests; a few change files afterwards
 * to see that the running server notices. Get() serves ordinary requests, and RawExchange() those
 * whose bytes must arrive exactly as written. The last test covers the setting that names the
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "raw_http.h"
#include "server/http/server_config.h"
#include "test_server.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The site's files are the same whichever storage the API has: these run on SQLite.
class WebRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        site_ = top_.path() / "site";
        fs::create_directories(site_);
        // A sibling of the site, so that ../outside/secret.txt names a file that really exists. A
        // refusal then cannot be explained by the file simply missing.
        fs::create_directories(top_.path() / "outside");
        Write(top_.path() / "outside" / "secret.txt", kSecret);
        Write(site_ / "index.html", "<!doctype html><title>Ludo</title>");
        Write(site_ / "ludo.js", "console.log('ludo');");
    }

    // Kept apart from SetUp() so that a test can add files first, or start a server without a
    // site. Until one of the two has happened server_ is null and Get() must not be called.
    void Start() {
        auto http = testing::TestHttpSettings();
        http.webRoot = site_.string();
        server_ =
            std::make_unique<testing::TestServer>(storage_.Open(), clock_, testing::TestServiceSettings(), http);
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Makes `path` newer than anything written before, whatever the file system's time resolution.
    static void Touch(const fs::path& path, int secondsAhead) {
        // A negative number makes the file older than those written now, which is how a stale
        // sibling is made.
        fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
    }

    httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
        auto client = server_->Client();
        // The compressed siblings in these tests hold plain words such as "gzip bytes", which no
        // decoder would take.
        client.set_decompress(false);  // the bytes as they travel
        return client.Get(path.c_str(), headers);
    }

    static inline const std::string kSecret = "the-secret-outside-the-site-7f3a";
    testing::TempDir top_;
    fs::path site_;
    testing::TestStorage storage_{testing::Backend::Sqlite};
    service::ManualClock clock_;
    // Declared last, so it is destroyed first, while the clock, the storage and the site folder
    // are still there.
    std::unique_ptr<testing::TestServer> server_;
};

// The first two headers together make a page cross-origin isolated, which browsers ask for before
// they allow shared memory between threads. The third lets only pages of the same origin load the
// answer.
void ExpectIsolated(const httplib::Response& res) {
    EXPECT_EQ(res.get_header_value("Cross-Origin-Opener-Policy"), "same-origin");
    EXPECT_EQ(res.get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
    EXPECT_EQ(res.get_header_value("Cross-Origin-Resource-Policy"), "same-origin");
}

TEST_F(WebRootTest, ServesEachKindOfFileWithItsTypeAndTheIsolationHeaders) {
    struct FileCase {
        std::string name, contentType;
    };
    const std::vector<FileCase> cases = {
        {"ludo.js", "text/javascript; charset=utf-8"},
        {"ludo.wasm", "application/wasm"},
        {"ludo.data", "application/octet-stream"},
        {"manifest.webmanifest", "application/manifest+json"},
        {"icons/icon-192.png", "image/png"},
        {"sub/deeper/sounds.wav", "audio/wav"},
        {"fonts/DejaVuSans.ttf", "font/ttf"},
    };
    // The NUL in the middle shows that bodies are sent by length and not cut at the first zero
    // byte. It is added as a string of one character because a NUL within a literal would end the
    // conversion to std::string.
    for (const auto& c : cases) Write(site_ / c.name, "bytes of " + c.name + std::string(1, '\0') + "end");
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Get("/" + c.name);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
        EXPECT_EQ(res->body, "bytes of " + c.name + std::string(1, '\0') + "end");
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        ExpectIsolated(*res);
    }
}

TEST_F(WebRootTest, TheRootAndFoldersServeTheirIndexPage) {
    Write(site_ / "sub" / "index.html", "sub page");
    Start();
    // The query has no part in finding the file: "/?script=match.script" gives the same page as
    // "/".
    for (const auto& [target, body] : std::vector<std::pair<std::string, std::string>>{
             {"/", "<!doctype html><title>Ludo</title>"},
             {"/?script=match.script", "<!doctype html><title>Ludo</title>"},
             {"/index.html", "<!doctype html><title>Ludo</title>"},
             {"/sub/", "sub page"}}) {
        SCOPED_TRACE(target);
        auto res = Get(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, body);
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache") << "the page is checked on every visit";
    }
    // Without the final slash there is neither an index page nor a redirect to "/sub/".
    auto folder = Get("/sub");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->status, 404) << "a folder is no file";
}

TEST_F(WebRootTest, TheApiKeepsItsRoutesAndIsIsolatedToo) {
    // Both files sit exactly where API routes are. If the site were asked first, the requests
    // below would get these texts with status 200.
    Write(site_ / "health", "a file that the API's route hides");
    Write(site_ / "v1" / "accounts" / "me", "another");
    Start();
    auto health = Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json::parse(health->body), json({{"status", "ok"}, {"writable", true}}));
    ExpectIsolated(*health);
    auto me = Get("/v1/accounts/me");
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401) << "the API's answer, not the file";
    ExpectIsolated(*me);
    auto unknown = Get("/v1/nothing-here");
    ASSERT_TRUE(unknown);
    // The same code a missing file of the site gets in the traversal test below, so an unknown API
    // path and an unknown file read alike.
    EXPECT_EQ(testing::ToReply(unknown).code(), 107);
}

TEST_F(WebRootTest, WithoutAWebRootTheServerIsTheApiAlone) {
    // Start() is not used, so no web root is set. The isolation headers come with the web root,
    // hence their absence on the page below.
    server_ = std::make_unique<testing::TestServer>(storage_.Open(), clock_);
    auto page = Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);
    EXPECT_FALSE(page->has_header("Cross-Origin-Embedder-Policy"));
    auto health = Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(WebRootTest, APrecompressedSiblingIsServedWhereTheClientTakesIt) {
    const std::string plain = "console.log('the game');";
    Write(site_ / "game.js", plain);
    Write(site_ / "game.js.br", "brotli bytes");
    Write(site_ / "game.js.gz", "gzip bytes");
    // A sibling counts only while it is not older than its source. Files written one right after
    // the other could carry the same time, so the gap is made plain.
    Touch(site_ / "game.js.br", 2);
    Touch(site_ / "game.js.gz", 2);
    Write(site_ / "only-gz.js", plain);
    Write(site_ / "only-gz.js.gz", "gzip bytes");
    Touch(site_ / "only-gz.js.gz", 2);
    // Left by an earlier build: older than the file it once compressed.
    Write(site_ / "stale.js.br", "old brotli bytes");
    Write(site_ / "stale.js.gz", "gzip bytes");
    // The order in time is now .br, then the plain file, then .gz. The brotli sibling is therefore
    // passed over even for a client that prefers it, and gzip is used if the client takes it.
    Touch(site_ / "stale.js.br", -100);
    Write(site_ / "stale.js", plain);
    Touch(site_ / "stale.js.gz", 2);
    Start();

    struct EncodingCase {
        std::string file, acceptEncoding, encoding;  // encoding empty: the plain file
    };
    // Brotli wins when the client likes both equally or sends "*". Otherwise the higher q decides,
    // so gzip at 0.8 beats br at 0.4, and q=0 rules an encoding out. When no accepted encoding has
    // a fresh sibling the plain file goes out, as for only-gz.js with br alone.
    const std::vector<EncodingCase> cases = {
        {"game.js", "gzip, deflate, br, zstd", "br"},
        {"game.js", "gzip", "gzip"},
        {"game.js", "", ""},
        {"game.js", "identity", ""},
        {"game.js", "br;q=0.4, gzip;q=0.8", "gzip"},
        {"game.js", "br;q=0, gzip;q=0", ""},
        {"game.js", "*", "br"},
        {"only-gz.js", "br", ""},
        {"only-gz.js", "br, gzip", "gzip"},
        {"stale.js", "br, gzip", "gzip"},
        {"stale.js", "br", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " with \"" + c.acceptEncoding + "\"");
        httplib::Headers headers;
        // For an empty entry the test adds no such header, which is not the same as sending one
        // with an empty value.
        if (!c.acceptEncoding.empty()) headers.emplace("Accept-Encoding", c.acceptEncoding);
        auto res = Get("/" + c.file, headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding);
        const auto expected = c.encoding == "br" ? "brotli bytes" : c.encoding == "gzip" ? "gzip bytes" : plain;
        EXPECT_EQ(res->body, expected);
        // The type is that of the script inside and not of the compressed file. Vary is there on
        // the plain answer too, or a shared cache could hand one client's encoding to another that
        // cannot read it.
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
        EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
    }
}

TEST_F(WebRootTest, ContentAddressedFilesAreKeptForAYearAndTheRestRevalidated) {
    // Only the first name carries a hash of hex digits between its dots. Such a file gets a new
    // name when its content changes, so it may be kept for 31536000 seconds, which is 365 days.
    // With no-cache a browser may store the file but has to ask before using it again.
    for (const std::string name : {"ludo.3f9a1c0e.wasm", "ludo.wasm", "sw.js", "manifest.webmanifest"})
        Write(site_ / name, name);
    Start();
    for (const auto& [name, cacheControl] : std::vector<std::pair<std::string, std::string>>{
             {"ludo.3f9a1c0e.wasm", "public, max-age=31536000, immutable"},
             {"ludo.wasm", "no-cache"},
             {"sw.js", "no-cache"},
             {"manifest.webmanifest", "no-cache"},
             {"index.html", "no-cache"}}) {
        SCOPED_TRACE(name);
        auto res = Get("/" + name);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->get_header_value("Cache-Control"), cacheControl);
    }
}

TEST_F(WebRootTest, AnETagTheClientHoldsAnswersNotModifiedUntilTheFileChanges) {
    Start();
    auto first = Get("/ludo.js");
    ASSERT_TRUE(first);
    const auto tag = first->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(tag.front(), '"');

    // If-None-Match compares weakly, so the W/ form of the tag matches as well, as do a list that
    // contains it and "*". Only a different tag alone brings the whole file again.
    for (const auto& [ifNoneMatch, status] : std::vector<std::pair<std::string, int>>{
             {tag, 304}, {"W/" + tag, 304}, {"\"other\", " + tag, 304}, {"*", 304}, {"\"other\"", 200}}) {
        SCOPED_TRACE(ifNoneMatch);
        auto res = Get("/ludo.js", {{"If-None-Match", ifNoneMatch}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, status);
        // A 304 has no body but still carries the tag and the isolation headers.
        if (status == 304) {
            EXPECT_EQ(res->body, "");
            EXPECT_EQ(res->get_header_value("ETag"), tag);
            ExpectIsolated(*res);
        }
    }
    // Runs at once. The sibling is written while the server is already running and has served the
    // plain file, so it has to be noticed without a restart.
    auto gzipTag = [&] {
        Write(site_ / "ludo.js.gz", "gzip bytes");
        Touch(site_ / "ludo.js.gz", 2);
        auto res = Get("/ludo.js", {{"Accept-Encoding", "gzip"}});
        return res ? res->get_header_value("ETag") : std::string();
    }();
    EXPECT_NE(gzipTag, tag) << "each encoding has its own tag";

    Write(site_ / "ludo.js", "console.log('rebuilt');");
    // Five seconds ahead is later than the first version and also later than the gzip sibling,
    // which was set two ahead and is now stale.
    Touch(site_ / "ludo.js", 5);
    auto changed = Get("/ludo.js", {{"If-None-Match", tag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "console.log('rebuilt');") << "what was kept in memory is not served";
    EXPECT_NE(changed->get_header_value("ETag"), tag);
}

TEST_F(WebRootTest, HeadAnswersTheLengthWithoutTheBody) {
    Write(site_ / "ludo.wasm", std::string(300 * 1024, 'w'));
    Write(site_ / "ludo.wasm.br", std::string(1000, 'b'));
    Touch(site_ / "ludo.wasm.br", 2);
    Start();
    // The length is that of the body a GET with the same headers would bring: 307200 bytes plain,
    // 1000 for the brotli sibling.
    for (const auto& [acceptEncoding, length] : std::vector<std::pair<std::string, std::string>>{
             {"", std::to_string(300 * 1024)}, {"br", "1000"}}) {
        SCOPED_TRACE(acceptEncoding);
        // One client for both requests, so the GET below can reuse the connection of the HEAD. A
        // body sent by mistake would be taken for the start of the next answer.
        auto client = server_->Client();
        client.set_decompress(false);
        httplib::Headers headers;
        if (!acceptEncoding.empty()) headers.emplace("Accept-Encoding", acceptEncoding);
        auto res = client.Head("/ludo.wasm", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Length"), length);
        EXPECT_EQ(res->body, "");
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/wasm");
        // The connection goes on: the next answer is read where this one's body would have been.
        auto next = client.Get("/ludo.js");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->body, "console.log('ludo');");
    }
}

TEST_F(WebRootTest, LargeFilesAreServedWholeToManyClientsAtOnce) {
    std::string wasm(3 * 1024 * 1024, '\0');
    // Bytes that change with their position, so a piece that is lost, repeated or out of place
    // makes the comparison fail. A file of equal bytes would only show a wrong length.
    for (std::size_t i = 0; i < wasm.size(); ++i) wasm[i] = static_cast<char>((i * 2654435761u) >> 13);
    Write(site_ / "ludo.wasm", wasm);
    Start();
    std::vector<std::thread> clients;
    // Sized before the threads start and with one slot for each, so they need no lock and nothing
    // moves while they write. A request that fails leaves its slot empty, which fails the
    // comparison after the join.
    std::vector<std::string> bodies(8);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        clients.emplace_back([&, i] {
            auto res = Get("/ludo.wasm");
            if (res && res->status == 200) bodies[i] = res->body;
        });
    }
    for (auto& t : clients) t.join();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies of 3 MiB on a failure.
    for (const auto& body : bodies) EXPECT_TRUE(body == wasm) << "a body of " << body.size() << " bytes";
}

TEST_F(WebRootTest, MethodsOtherThanGetAndHeadAreNotAllowed) {
    Start();
    for (const std::string method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        for (const std::string target : {"/index.html", "/missing.js", "/"}) {
            SCOPED_TRACE(method + " " + target);
            // The two bytes of body match the Content-Length, so the request is complete and the
            // method is the only thing to object to. The missing file gets the same 405: the
            // method is judged before the file is looked for.
            const auto request = method + " " + target + " HTTP/1.1\r\nHost: t\r\nContent-Length: 2\r\n\r\n{}";
            const auto answer = testing::RawExchange(server_->port(), request);
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 405")) << answer.substr(0, 200);
            EXPECT_NE(answer.find("Allow: GET, HEAD\r\n"), std::string::npos) << answer.substr(0, 400);
        }
    }
    // The page written in SetUp() is 34 bytes long: 15 for the doctype, 7 and 8 for the title tags
    // and 4 for the name.
    EXPECT_EQ(fs::file_size(site_ / "index.html"), 34u) << "nothing was written";
}

TEST_F(WebRootTest, NoTargetReachesAFileOutsideTheSite) {
    // Requests through this link and the next look ordinary; only the place they lead to is
    // outside. That is why they count as not found below and not as bad targets.
    fs::create_symlink(top_.path() / "outside" / "secret.txt", site_ / "escape.txt");
    fs::create_symlink("../outside", site_ / "outdir");
    fs::create_symlink("ludo.js", site_ / "inside.js");  // a link that stays inside is followed
    ASSERT_EQ(::mkfifo((site_ / "pipe.js").c_str(), 0600), 0);  // no file: never opened, never waited on
    Write(site_ / ".env", kSecret);
    Write(site_ / "sub" / ".hidden", kSecret);
    Start();
    const std::string absolute = (top_.path() / "outside" / "secret.txt").string();
    struct TraversalCase {
        std::string target;
        int status;
    };
    // A target that is malformed, or has dot segments, backslashes, a NUL or an empty first
    // segment after decoding, gets 400. One that is well formed but names nothing the site serves
    // gets 404. Decoding happens once: %252e%252e becomes the plain name %2e%2e, a folder that
    // does not exist. %C0%AE is an overlong form of the dot, which is not valid UTF-8 and is not
    // read as one.
    const std::vector<TraversalCase> cases = {
        {"/../outside/secret.txt", 400},
        {"/sub/../../outside/secret.txt", 400},
        {"/%2e%2e/outside/secret.txt", 400},
        {"/%2E%2E/outside/secret.txt", 400},
        {"/.%2e/outside/secret.txt", 400},
        {"/..%2foutside%2fsecret.txt", 400},
        {"/%2e%2e%2Foutside%2Fsecret.txt", 400},
        {"/..\\outside\\secret.txt", 400},
        {"/..%5coutside%5csecret.txt", 400},
        {"/" + absolute, 400},
        {"/%2f" + absolute.substr(1), 400},
        {"/./index.html", 400},
        {"/index.html%00.png", 400},
        {"/%00", 400},
        {"/%G1", 400},
        {"http://t/../outside/secret.txt", 400},
        {"/%252e%252e/outside/secret.txt", 404},
        {"/%C0%AE%C0%AE/outside/secret.txt", 404},
        {"/%FF%FE", 404},
        {"/escape.txt", 404},
        {"/outdir/secret.txt", 404},
        {"/.env", 404},
        {"/sub/.hidden", 404},
        {"/missing.js", 404},
        {"/pipe.js", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Written out by hand so that no client library tidies or encodes the target on its way.
        const auto answer =
            testing::RawExchange(server_->port(), "GET " + c.target + " HTTP/1.1\r\nHost: t\r\n\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status))) << answer.substr(0, 300);
        EXPECT_EQ(answer.find(kSecret), std::string::npos);
        // The body's code goes with the status: 104 with 400, 107 with 404.
        EXPECT_NE(answer.find(c.status == 400 ? "\"code\":104" : "\"code\":107"), std::string::npos)
            << answer.substr(0, 300);
    }
    auto inside = Get("/inside.js");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->status, 200);
    EXPECT_EQ(inside->body, "console.log('ludo');");
}

TEST(WebRootConfig, IsAFolderGivenByFlagOrEnvironment) {
    testing::TempDir dir;
    const std::string key(40, 'k');
    // Calls the loader as main() would, with the program's name first. The environment is passed
    // in as a function, so the test neither reads nor changes the real one, and variables other
    // than these two read as unset.
    auto load = [&](std::vector<std::string> args, const char* envRoot) {
        std::vector<const char*> argv{"ludo-server"};
        for (const auto& a : args) argv.push_back(a.c_str());
        auto env = [&](const char* name) -> const char* {
            if (std::string(name) == "LUDO_TOKEN_KEY") return key.c_str();
            if (std::string(name) == "LUDO_WEB_ROOT") return envRoot;
            return nullptr;
        };
        return LoadServerConfig(static_cast<int>(argv.size()), argv.data(), env);
    };
    auto none = load({}, nullptr);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->http.webRoot, "");
    auto fromEnv = load({}, dir.path().c_str());
    ASSERT_TRUE(fromEnv.ok()) << fromEnv.error().message;
    EXPECT_EQ(fromEnv->http.webRoot, dir.path().string());
    // The flag wins over the environment, which here names a different folder.
    auto fromFlag = load({"--web-root", dir.path().string()}, "/nonexistent");
    ASSERT_TRUE(fromFlag.ok()) << fromFlag.error().message;
    EXPECT_EQ(fromFlag->http.webRoot, dir.path().string());
    // A folder that does not exist is refused while the settings are loaded, before any server is
    // started.
    auto missing = load({"--web-root", (dir.path() / "nope").string()}, nullptr);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("is not a directory"), std::string::npos)
        << missing.error().message;
    EXPECT_NE(ServerUsage().find("--web-root DIR"), std::string::npos);
}

}  // namespace
}  // namespace ludo::server
