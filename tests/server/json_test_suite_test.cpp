/*
 * Sends each file of JSONTestSuite over HTTP to a running test server on SQLite and checks how the
 * server takes it. SetUp starts the server, signs up one user and keeps the token and a node path,
 * which Put and Stored then use for all requests. The file name's prefix picks the test and so the
 * expected outcome: stored or refused by a tree rule, refused as malformed, or either of these
 * without harm to the server.
 */
#include "support/skip_unless_ci.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_server.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The peer suite of JSON parsers: y_ files must parse, n_ files must not, i_ files may go either way.
class JsonTestSuite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(LUDO_JSON_TEST_SUITE_DIR)) {
            LUDO_SKIP_UNLESS_CI(std::string("JSONTestSuite not found at ") + LUDO_JSON_TEST_SUITE_DIR);
        }
        server_ = std::make_unique<testing::TestServer>(database_.Open(), clock_);
        auto client = server_->Client();
        auto reply =
            client.Post("/v1/accounts/signup", R"({"email":"suite@example.com","password":"password1"})",
                        "application/json");
        ASSERT_TRUE(reply && reply->status == 200);
        const auto session = json::parse(reply->body);
        token_ = session["idToken"];
        // The texts of a test all go to this one node, so an accepted text has to be read back
        // before the next Put replaces it.
        node_ = "/v1/data/Users/" + session["user"]["id"].get<std::string>() + "/value";
    }

    std::vector<fs::path> Files(const std::string& prefix) const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(LUDO_JSON_TEST_SUITE_DIR)) {
            if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
        }
        // directory_iterator gives entries in no specified order; sorting makes each run go
        // through the files alike.
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string Content(const fs::path& file) {
        // Binary mode hands over the bytes as they are on disk, with no line end translated, which
        // matters for texts that test odd bytes.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    httplib::Result Put(const std::string& body) {
        auto client = server_->Client();
        return client.Put(node_.c_str(), {{"Authorization", "Bearer " + token_}}, body, "application/json");
    }
    json Stored() {
        auto client = server_->Client();
        auto reply = client.Get(node_.c_str(), {{"Authorization", "Bearer " + token_}});
        // Without a reply this string takes the place of the value, so the comparison fails with a
        // readable word instead of using an empty result.
        return reply ? json::parse(reply->body) : json("unreachable");
    }

    testing::TestStorage database_{testing::Backend::Sqlite};
    service::ManualClock clock_;
    std::unique_ptr<testing::TestServer> server_;
    std::string token_;
    std::string node_;
};

TEST_F(JsonTestSuite, AcceptedTextsAreStoredOrRefusedOnlyByTheTreesRules) {
    const auto accepted = Files("y_");
    // Without this check an empty directory would let the loop pass with nothing tested.
    ASSERT_FALSE(accepted.empty());
    for (const auto& file : accepted) {
        SCOPED_TRACE(file.filename().string());
        const auto text = Content(file);
        auto reply = Put(text);
        ASSERT_TRUE(reply);
        if (reply->status == 200) {
            // Parsed values are compared, not texts, so spacing and the spelling of escapes may
            // differ between what was sent and what comes back.
            EXPECT_EQ(Stored(), json::parse(text));
            continue;
        }
        // Valid JSON may still be refused, but only with code 104 and a message about a key or the
        // nesting. Code 103, which the n_ files must get, would mean that the parser itself
        // rejected a valid text.
        const auto error = json::parse(reply->body)["error"];
        EXPECT_EQ(reply->status, 400);
        EXPECT_EQ(error["code"], 104) << reply->body;
        const std::string message = error["message"];
        EXPECT_TRUE(message.find("key") != std::string::npos || message.find("nesting") != std::string::npos)
            << message;
    }
}

TEST_F(JsonTestSuite, RefusedTextsAreReportedAsMalformed) {
    const auto refused = Files("n_");
    ASSERT_FALSE(refused.empty());
    for (const auto& file : refused) {
        SCOPED_TRACE(file.filename().string());
        auto reply = Put(Content(file));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        EXPECT_EQ(json::parse(reply->body)["error"]["code"], 103) << reply->body;
    }
}

TEST_F(JsonTestSuite, ImplementationDefinedTextsNeverBreakTheServer) {
    for (const auto& file : Files("i_")) {
        SCOPED_TRACE(file.filename().string());
        auto reply = Put(Content(file));
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->status == 200 || reply->status == 400) << reply->status << " " << reply->body;
    }
    // A separate request after the last text shows that the server still answers, not just that
    // each Put got its reply.
    auto client = server_->Client();
    EXPECT_EQ(client.Get("/health")->status, 200);
}

}  // namespace
}  // namespace ludo::server
