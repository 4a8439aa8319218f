/*
 * Exercises retrying at three levels: the pause arithmetic alone under fixed seeds, the resend
 * loop with a scripted send function, and the HTTP backend against a local server running on its
 * own thread. Pauses go through a callback that records the length and returns at once, so the
 * tests compare requested lengths and not elapsed time. The servers count requests or keep their
 * keys on their side, which shows what was really sent and not just what the client reports. Those
 * records are atomic or locked because the server's threads write them while the test thread reads
 * them.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/online_client/http_backend.h"
#include "platform/online_client/retry_backoff.h"

namespace online_client {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RetryBackoff, PausesAtLeastAsLongAsAskedGrowingWithEachRefusalAndSpreadAtRandom) {
    // The first floor is 500 ms and doubles with each refusal; the last number is how many pauses
    // are granted before the policy gives up.
    const BackoffPolicy policy{milliseconds(500), milliseconds(16'000), 4};
    struct Case {
        const char* what;
        std::optional<seconds> asked;
        std::vector<std::int64_t> least;  // each pause's floor before its random share, in ms
    };
    // The floor is the larger of the doubling step and the time asked for. With 2 s asked, the
    // steps 500, 1000, 2000 and 4000 become 2000, 2000, 2000 and 4000. The 40 s request is longer
    // than the policy's 16 s and is still honoured in full, since coming back sooner would go
    // against the server.
    const Case cases[] = {
        {"nothing asked", std::nullopt, {500, 1000, 2000, 4000}},
        {"asked for 2 s", seconds(2), {2000, 2000, 2000, 4000}},
        {"asked past the cap", seconds(40), {40'000, 40'000, 40'000, 40'000}},
    };
    for (const auto& c : cases) {
        std::vector<std::int64_t> shares;
        // Fixed seeds keep the run repeatable. Twenty seeds with four pauses each give 80 random
        // shares per case.
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            RetryBackoff backoff(policy, seed);
            for (std::size_t i = 0; i < c.least.size(); ++i) {
                const auto pause = backoff.Next(c.asked);
                ASSERT_TRUE(pause) << c.what << ", refusal " << i;
                EXPECT_GE(pause->count(), c.least[i]) << c.what << ", refusal " << i;
                // The random share adds at most half of the floor, so a 500 ms floor gives 500 to
                // 750 ms and a 4000 ms floor gives 4000 to 6000 ms.
                EXPECT_LE(pause->count(), c.least[i] * 3 / 2) << c.what << ", refusal " << i;
                shares.push_back(pause->count() - c.least[i]);
            }
            // The fifth call gets no pause because the policy grants four, even when the server
            // named a time.
            EXPECT_FALSE(backoff.Next(c.asked)) << c.what << ": the retries are used up";
        }
        // std::unique drops only neighbouring duplicates, so the shares have to be sorted before
        // the distinct ones can be counted.
        std::sort(shares.begin(), shares.end());
        const auto distinct = std::unique(shares.begin(), shares.end()) - shares.begin();
        // More than half of the 80 shares must differ; this leaves room for chance collisions but
        // fails if the share is constant or depends on the floor alone.
        EXPECT_GT(distinct, 40) << c.what << ": clients refused together come back apart";
    }
}

TEST(RetryBackoff, AnAnswerStartsTheGrowthAgain) {
    RetryBackoff backoff(BackoffPolicy{milliseconds(100), milliseconds(10'000), 3}, 7);
    // The first pause lies between 100 and 150 ms and the second between 200 and 300 ms, so the
    // two bounds cannot be met by the same step.
    EXPECT_LT(backoff.Next(std::nullopt)->count(), 151);
    EXPECT_GE(backoff.Next(std::nullopt)->count(), 200);
    backoff.Reset();
    // Without the reset this third pause would start from a 400 ms floor; staying under 151 shows
    // that the growth is back at its first step.
    EXPECT_LT(backoff.Next(std::nullopt)->count(), 151);
}

TEST(RetryBackoff, RetryAfterIsReadAsWholeSeconds) {
    // Spaces around the number are accepted and anything above an hour is cut to 3600. Zero is a
    // real answer, distinct from no answer, while signs, fractions and the date form count as no
    // answer.
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"1", 1}, {" 7 ", 7}, {"0", 0}, {"99999", 3600}, {"", std::nullopt}, {"-1", std::nullopt},
        {"1.5", std::nullopt}, {"+3", std::nullopt}, {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = ParseRetryAfter(c.text);
        EXPECT_EQ(read ? std::optional<std::int64_t>(read->count()) : std::nullopt, c.seconds) << '"' << c.text << '"';
    }
}

// Answers the first `busy` requests 503, with `retryAfter` when it is not empty, then 200.
class BusyServer {
public:
    BusyServer(int busy, std::string retryAfter) : busy_(busy), retryAfter_(std::move(retryAfter)) {
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            // The counter goes up for refused and answered requests alike. With busy_ at 2, the
            // requests that see 0 and 1 are refused and the one that sees 2 gets the value.
            if (requests_++ < busy_) {
                res.status = 503;
                if (!retryAfter_.empty()) res.set_header("Retry-After", retryAfter_);
                res.set_content(R"({"error":{"code":"UNAVAILABLE","message":"the server is busy"}})",
                                "application/json");
                return;
            }
            res.set_content(R"({"coin":5})", "application/json");
        });
        // The system picks a free port, and binding before the thread starts means url() is
        // already valid when the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Listening blocks until stop(), hence the separate thread. The constructor then waits
        // until the server runs, so a client's first request finds it serving and the destructor
        // stops a server that has really started.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~BusyServer() {
        // Stopping has to come first: the thread returns only when listening ends, so joining
        // before that would wait forever.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

private:
    int busy_;
    std::string retryAfter_;
    std::atomic<int> requests_{0};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The pauses a client asked for, taken at once: nothing here waits for real time.
struct RecordedPauses {
    std::vector<milliseconds> taken;
    // No case here reaches 100 pauses, so the default means that every pause runs to its end.
    std::size_t cutAfter = 100;  // the pause that the game's quitting cuts short
    // The callback returns true when the pause ran its course and false when it was cut short.
    // With cutAfter at 1 the very first pause is recorded and returns false. It holds a pointer to
    // this object, which therefore has to outlive the backend using it.
    Pause pause() {
        return [this](milliseconds d) {
            taken.push_back(d);
            return taken.size() < cutAfter;
        };
    }
};

TEST(BusyRetry, TheHttpBackendAsksAgainAfterTheServersRetryAfterAndNoSooner) {
    // A retried call makes one more request than it takes pauses: four pauses give five requests.
    // The quitting case breaks that pattern, with one request and one pause, because a pause that
    // was cut short must not be followed by another try.
    const struct {
        const char* what;
        int busy;
        std::string retryAfter;
        std::size_t cutAfter;
        bool answered;
        int requests;
        std::size_t pauses;
    } cases[] = {
        {"busy twice", 2, "2", 100, true, 3, 2},
        {"busy without Retry-After: not the busy refusal, no retry", 2, "", 100, false, 1, 0},
        {"busy past every retry", 100, "1", 100, false, 5, 4},
        {"the game quits during a pause", 100, "1", 1, false, 1, 1},
    };
    for (const auto& c : cases) {
        // Each case gets its own server, so its request count starts at zero.
        BusyServer server(c.busy, c.retryAfter);
        RecordedPauses pauses;
        pauses.cutAfter = c.cutAfter;
        HttpBackend backend(server.url(), "", pauses.pause());
        const auto value = backend.GetValue("token", {"Users", "u1"});
        EXPECT_EQ(value.ok(), c.answered) << c.what;
        if (value.ok()) {
            EXPECT_EQ(value.value(), R"({"coin":5})") << c.what;
        } else {
            EXPECT_NE(value.error().message.find("503"), std::string::npos) << c.what << ": " << value.error().message;
        }
        EXPECT_EQ(server.requests(), c.requests) << c.what;
        ASSERT_EQ(pauses.taken.size(), c.pauses) << c.what;
        // Retry-After is in seconds and the recorded pauses are in milliseconds. It is only a
        // lower bound, as the random share comes on top. The case without the header takes no
        // pause, so the loop below has nothing to compare.
        const auto asked = c.retryAfter.empty() ? 0 : std::stoi(c.retryAfter) * 1000;
        for (const auto& pause : pauses.taken) EXPECT_GE(pause.count(), asked) << c.what;
    }
}

// Only a request that is safe to repeat whatever became of it is sent again when its outcome is
// unknown (504, or an answer lost after the request may have arrived); a refusal that changed
// nothing (503 with Retry-After) is sent again whatever the request.
TEST(BusyRetry, AnUnknownOutcomeIsSentAgainOnlyForARepeatableRequest) {
    struct Case {
        const char* what;
        std::optional<HttpReply> failure;  // nothing: the answer was lost
        bool mayHaveArrived;
        bool repeatable;
        int sends;
    };
    const HttpReply unknown{504, "{}", "1"};
    const HttpReply busy{503, "{}", "1"};
    const Case cases[] = {
        {"504, repeatable", unknown, true, true, 2},
        {"504, not repeatable", unknown, true, false, 1},
        {"lost after sending, repeatable", std::nullopt, true, true, 2},
        {"lost after sending, not repeatable", std::nullopt, true, false, 1},
        {"never sent: no connection", std::nullopt, false, true, 1},
        {"busy, not repeatable", busy, true, false, 2},
    };
    for (const auto& c : cases) {
        int sends = 0;
        RecordedPauses pauses;
        // The scripted send fails on its first call and succeeds on the second, so the count is 2
        // exactly when the loop chose to retry.
        const auto reply = SendWhileBusy(
            [&]() -> std::optional<HttpReply> {
                if (sends++ == 0) return c.failure;
                return HttpReply{200, "{}", std::nullopt};
            },
            pauses.pause(), c.repeatable, [&] { return c.mayHaveArrived; });
        EXPECT_EQ(sends, c.sends) << c.what;
        // When nothing is sent again, the caller is left with the first failure, or with no reply
        // at all if the answer was lost.
        EXPECT_EQ(reply && reply->status == 200, c.sends == 2) << c.what;
        EXPECT_EQ(pauses.taken.size(), static_cast<std::size_t>(c.sends - 1)) << c.what;
        // A lost answer carries no Retry-After, so the one-second floor can be checked just for
        // the cases that had a reply.
        if (c.failure && c.sends == 2) {
            EXPECT_GE(pauses.taken.front().count(), 1000) << c.what << ": its Retry-After";
        }
    }
}

// Answers each request 504 until it has seen `unknown` of them, recording their request keys.
class OutcomeUnknownServer {
public:
    explicit OutcomeUnknownServer(int unknown) : unknown_(unknown) {
        const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                // The key is stored before the answer is chosen, so tries that end in 504 are on
                // record too.
                keys_.push_back(req.get_header_value("Idempotency-Key"));
            }
            if (requests_++ < unknown_) {
                res.status = 504;
                res.set_header("Retry-After", "1");
                res.set_content(R"({"error":{"code":131,"name":"OutcomeUnknown","message":"lost"}})", "application/json");
                return;
            }
            // The sign-up needs a reply with a user and tokens to count as a success; the tree
            // writes make do with a plain acknowledgement.
            res.set_content(req.path == "/v1/accounts/signup"
                                ? R"({"user":{"id":"u1","email":"a@b.co","displayName":""},"idToken":"t","refreshToken":"r","expiresIn":3600})"
                                : R"({"ok":true})",
                            "application/json");
        };
        server_.Post(".*", handle);
        server_.Put(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~OutcomeUnknownServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> keys() {
        std::lock_guard lock(mutex_);
        return keys_;
    }

private:
    int unknown_;
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::vector<std::string> keys_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The game's sign-ups and tree writes carry a key of their own, the same on every try, so a try
// whose outcome is unknown is sent again; each operation has a fresh one.
TEST(BusyRetry, SignUpsAndWritesAreSentAgainWithTheirKeyWhenTheOutcomeIsUnknown) {
    // Just the first request gets 504, and that is the sign-up's first try. The four keys are
    // therefore the sign-up twice, then one for each write.
    OutcomeUnknownServer server(1);
    RecordedPauses pauses;
    HttpBackend backend(server.url(), "", pauses.pause());
    ASSERT_TRUE(backend.SignUp("a@b.co", "password1").ok());
    ASSERT_TRUE(backend.SetValue("t", {"Users", "u1"}, R"({"name":"A"})").ok());
    ASSERT_TRUE(backend.SetValue("t", {"Users", "u1"}, R"({"name":"B"})").ok());
    const auto keys = server.keys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_FALSE(keys[0].empty());
    EXPECT_EQ(keys[0], keys[1]) << "the sign-up's retry carries its key";
    EXPECT_NE(keys[1], keys[2]);
    // Both writes go to the same path, so a key derived from the path alone would fail here.
    EXPECT_NE(keys[2], keys[3]) << "each write its own";
    EXPECT_EQ(pauses.taken.size(), 1u);
}

}  // namespace
}  // namespace online_client
