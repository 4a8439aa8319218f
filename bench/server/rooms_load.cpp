// Load client for online rooms: R rooms of 4 seats on one ludo-server, every seat on a
// connection of its own, waiting for events on a long poll and acting (roll, then the first
// token offered) when its turn comes: at once, or INTERVAL_MS after the room's last intent. A
// busy server's 503 is asked again as the game's clients do (Retry-After, backoff, jitter).
// Prints moves per second and the time from an intent to the moment every seat of the room
// holds its event, beside a bare round trip (GET /health) measured in the same run.
//   bench_rooms_load HOST PORTS ROOMS SECONDS [INTERVAL_MS [SYNC_DIR INDEX]]
// PORTS is one port, or several servers' on one database, comma-separated: a room's seats are
// dealt out over them, as a load balancer would.
// The first 5 s are a warm-up, not counted; SECONDS are measured after them.
// With SYNC_DIR, several of these share one run: each writes SYNC_DIR/INDEX.ready once its rooms
// are set up, starts its window when SYNC_DIR/go appears, and writes its samples (one
// millisecond figure a line) to SYNC_DIR/INDEX.fanout and SYNC_DIR/INDEX.bare.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/online_client/retry_backoff.h"
#include "port_list.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

constexpr int kSeats = 4;
// Indexed by seat: the room's creator is expected to play red and the others to follow in the
// order they join. The names are compared with the turn the server reports.
constexpr const char* kColours[kSeats] = {"RED", "GREEN", "YELLOW", "BLUE"};

std::atomic<bool> stopping{false};
std::atomic<long> accepted{0}, refused{0}, failures{0}, busyPolls{0}, busyIntents{0};

// Every seat's first poll, the first intents of every room: what happens before this is a warm-up,
// not counted.
constexpr auto kWarmUp = std::chrono::seconds(5);
Time measuredFrom = Time::max();

// How long each accepted intent took to be answered, in ms.
std::mutex answeredMutex;
std::vector<double> intentAnswers;

// As the game's clients wait after a busy answer, but never giving up: a bench keeps asking.
online_client::RetryBackoff Backoff() {
    static std::atomic<std::uint64_t> seeds{1};
    return online_client::RetryBackoff(online_client::BackoffPolicy{std::chrono::milliseconds(500),
                                                                  std::chrono::milliseconds(16'000), 1'000'000},
                                      seeds++);
}

// One keep-alive connection sending one request at a time; later ones queue.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // A failed connection answers status 0; `retryAfter` is the header's value, if any.
    using Done = std::function<void(int status, std::string body, std::string retryAfter)>;
    Connection(net::io_context& io, tcp::endpoint at) : stream_(io), at_(at) {}

    // Takes no lock: it must be called on the thread that runs this connection's io_context, or
    // before that thread starts. The callback gets the HTTP status, or 0 with an empty body when
    // the connection failed.
    void Send(http::verb method, std::string target, const std::string& token, std::string body, Done done) {
        http::request<http::string_body> req{method, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::authorization, "Bearer " + token);
        req.set(http::field::content_type, "application/json");
        req.body() = std::move(body);
        req.prepare_payload();
        queue_.push_back({std::move(req), std::move(done)});
        // While a request is under way the new one just waits in the queue, and the completion of
        // the current one calls Next.
        if (!busy_) Next();
    }

private:
    void Next() {
        if (queue_.empty()) {
            busy_ = false;
            return;
        }
        busy_ = true;
        // Moved into members because the asynchronous write and read work on them by reference
        // until they complete.
        req_ = std::move(queue_.front().first);
        done_ = std::move(queue_.front().second);
        queue_.pop_front();
        if (connected_) return Write();
        // The captured self keeps the connection alive while an operation is pending.
        stream_.async_connect(at_, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Fail();
            self->connected_ = true;
            self->Write();
        });
    }

    void Write() {
        stream_.expires_after(std::chrono::seconds(60));
        http::async_write(stream_, req_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Fail();
            self->res_ = {};
            http::async_read(self->stream_, self->buffer_, self->res_,
                             [self](beast::error_code ec2, std::size_t) {
                                 if (ec2) return self->Fail();
                                 self->done_(self->res_.result_int(), std::move(self->res_.body()),
                                             std::string(self->res_[http::field::retry_after]));
                                 self->Next();
                             });
        });
    }
    void Fail() {
        ++failures;
        connected_ = false;
        beast::error_code ignored;
        stream_.socket().close(ignored);
        done_(0, {}, {});
        Next();
    }

    beast::tcp_stream stream_;
    tcp::endpoint at_;
    bool connected_ = false;
    bool busy_ = false;
    std::deque<std::pair<http::request<http::string_body>, Done>> queue_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> req_;
    http::response<http::string_body> res_;
    Done done_;
};

struct Room {
    std::string code;
    Time nextIntentAt{};  // paced runs: the room's next intent leaves no sooner
    std::vector<std::optional<Time>> sent;                     // by event number: when its intent left
    std::array<std::vector<std::optional<Time>>, kSeats> got;  // by seat and event number
};

// Grows the table as needed and keeps the first time noted: marking number 5 in an empty table
// makes six entries, the first five unset.
void Mark(std::vector<std::optional<Time>>& v, std::size_t n, Time t) {
    if (v.size() <= n) v.resize(n + 1);
    if (!v[n]) v[n] = t;
}

class Seat {
public:
    Seat(net::io_context& io, tcp::endpoint at, Room& room, int index, std::string token, Clock::duration interval)
        : connection_(std::make_shared<Connection>(io, at)), timer_(io), room_(room), index_(index),
          token_(std::move(token)), interval_(interval) {}

    void Poll() {
        if (stopping) return;
        connection_->Send(http::verb::get,
                          "/v1/rooms/" + room_.code + "/events?after=" + std::to_string(next_) + "&wait=25", token_, "",
                          [this](int status, std::string body, std::string retryAfter) {
                              OnEvents(status, body, retryAfter);
                          });
    }

private:
    // Runs `then` once the pause a refusal asks for has passed.
    template <class Then>
    void After(const std::string& retryAfter, Then then) {
        const auto pause = backoff_.Next(online_client::ParseRetryAfter(retryAfter));
        timer_.expires_after(pause.value_or(std::chrono::seconds(1)));
        timer_.async_wait([this, then](beast::error_code ec) {
            if (!ec && !stopping) then();
        });
    }

    void OnEvents(int status, const std::string& body, const std::string& retryAfter) {
        if (stopping) return;
        if (status == 503) ++busyPolls;
        if (status != 200) return After(retryAfter, [this] { Poll(); });
        backoff_.Reset();
        const auto now = Clock::now();
        auto page = json::parse(body, nullptr, false);
        for (const auto& e : page["events"]) {
            Mark(room_.got[static_cast<std::size_t>(index_)], e["n"].get<std::size_t>(), now);
            const std::string type = e["type"];
            if (type == "rolled" && !e["offered"].empty()) {
                move_ = true;
                turn_ = e["colour"];
                offered_ = e["offered"].front();
            } else if (type == "rolled" || type == "moved" || type == "started") {
                move_ = false;
                turn_ = e["turn"].is_string() ? e["turn"].get<std::string>() : "";
            } else if (type == "ended") {
                ended_ = true;
            }
        }
        next_ = page["next"];
        if (ended_) return;
        if (turn_ != kColours[index_] || actedAt_ == next_) return Poll();
        // The seat's one connection carries its intent, then its next poll.
        actedAt_ = next_;
        const auto due = room_.nextIntentAt;
        if (due <= now) return Act();
        timer_.expires_at(due);
        timer_.async_wait([this](beast::error_code ec) {
            if (!ec && !stopping) Act();
        });
    }

    void Act() {
        json intent = move_ ? json{{"type", "move"}, {"token", offered_}, {"at", actedAt_}}
                            : json{{"type", "roll"}, {"at", actedAt_}};
        const auto now = Clock::now();
        Mark(room_.sent, static_cast<std::size_t>(actedAt_), now);
        room_.nextIntentAt = now + interval_;
        connection_->Send(http::verb::post, "/v1/rooms/" + room_.code + "/intents", token_, intent.dump(),
                          [this, now](int status, std::string, std::string retryAfter) {
                              if (stopping) return;
                              if (status == 200 && now >= measuredFrom) {
                                  std::lock_guard lock(answeredMutex);
                                  intentAnswers.push_back(std::chrono::duration<double, std::milli>(Clock::now() - now).count());
                              }
                              if (status == 503) {
                                  ++busyIntents;
                                  return After(retryAfter, [this] { Act(); });
                              }
                              backoff_.Reset();
                              if (now >= measuredFrom) ++(status == 200 ? accepted : refused);
                              Poll();
                          });
    }

    std::shared_ptr<Connection> connection_;
    net::steady_timer timer_;
    Room& room_;
    int index_;
    std::string token_;
    Clock::duration interval_;
    online_client::RetryBackoff backoff_ = Backoff();
    std::int64_t next_ = 0;
    std::int64_t actedAt_ = -1;
    std::string turn_;
    bool move_ = false;
    int offered_ = 0;
    bool ended_ = false;
};

// Takes the value at index p times the count, rounded down: the median of five values is index 2,
// the third smallest. The min keeps p = 1 inside the list, and an empty list gives 0. The vector
// is a copy because it gets sorted.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Ends the whole process on an unexpected answer, also from a setup thread, since a half-built set
// of rooms would make the figures meaningless.
json Must(httplib::Result r, int status) {
    if (!r || r->status != status) {
        std::fprintf(stderr, "setup request failed: %s\n", r ? r->body.c_str() : "no answer");
        std::exit(1);
    }
    return json::parse(r->body);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6 && argc != 8) {
        std::fprintf(stderr, "usage: bench_rooms_load HOST PORTS ROOMS SECONDS [INTERVAL_MS [SYNC_DIR INDEX]]\n");
        return 2;
    }
    const std::string host = argv[1];
    const std::vector<int> ports = PortList(argv[2]);
    const int port = ports.front();  // where the rooms are set up
    const int rooms = std::atoi(argv[3]);
    const int seconds = std::atoi(argv[4]);
    const auto interval = std::chrono::milliseconds(argc >= 6 ? std::atoi(argv[5]) : 0);
    const std::filesystem::path sync = argc == 8 ? argv[6] : "";
    const std::string index = argc == 8 ? argv[7] : "0";
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }

    // Four accounts, seated in every room: each as if from its own address (the bench is a trusted proxy).
    std::vector<std::string> tokens;
    const auto run = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());  // a database may hold earlier runs
    for (int i = 0; i < kSeats; ++i) {
        httplib::Client c(host, port);
        c.set_read_timeout(60, 0);
        const json body{{"email", "rooms" + std::to_string(i) + "-" + run + "@bench.test"}, {"password", "bench-password-1"},
                        {"displayName", "Seat " + std::to_string(i)}};
        // Addresses of this run and process only: sign-ups are limited per address, and a database may hold earlier runs.
        const auto address = "10." + std::to_string(std::hash<std::string>{}(run) % 200) + "." +
                             std::to_string(std::atoi(index.c_str()) % 250) + "." + std::to_string(i + 1);
        tokens.push_back(Must(c.Post("/v1/accounts/signup", {{"X-Forwarded-For", address}},
                                     body.dump(), "application/json"), 200)["idToken"]);
    }
    std::vector<Room> all(static_cast<std::size_t>(rooms));
    {
        const unsigned setupThreads = 8;
        std::vector<std::thread> setup;
        for (unsigned t = 0; t < setupThreads; ++t) {
            setup.emplace_back([&, t] {
                httplib::Client c(host, port);
                c.set_read_timeout(60, 0);
                auto auth = [&](int seat) { return httplib::Headers{{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(seat)]}}; };
                for (std::size_t r = t; r < all.size(); r += setupThreads) {
                    all[r].code = Must(c.Post("/v1/rooms", auth(0), R"({"players": 4})", "application/json"), 201)["code"];
                    for (int s = 1; s < kSeats; ++s)
                        Must(c.Post(("/v1/rooms/" + all[r].code + "/join").c_str(), auth(s), "{}", "application/json"), 200);
                    Must(c.Post(("/v1/rooms/" + all[r].code + "/start").c_str(), auth(0), "{}", "application/json"), 200);
                }
            });
        }
        for (auto& t : setup) t.join();
    }

    std::vector<tcp::endpoint> servers;
    for (const int p : ports) servers.emplace_back(net::ip::make_address(host), static_cast<unsigned short>(p));
    const unsigned loops = 4;
    std::vector<std::unique_ptr<net::io_context>> ios;
    std::vector<std::unique_ptr<Seat>> seats;
    for (unsigned i = 0; i < loops; ++i) ios.push_back(std::make_unique<net::io_context>(1));
    for (std::size_t r = 0; r < all.size(); ++r) {
        for (int s = 0; s < kSeats; ++s)
            seats.push_back(
                std::make_unique<Seat>(*ios[r % loops], servers[static_cast<std::size_t>(s) % servers.size()], all[r], s,
                                       tokens[static_cast<std::size_t>(s)], interval));
    }
    if (!sync.empty()) {
        std::ofstream(sync / (index + ".ready")) << "ready\n";
        // Every load process starts its window together (a bench's wait for its peers, not for a result).
        while (!std::filesystem::exists(sync / "go")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Paced rooms spread their first intents over one interval, so the load is even from the start.
    std::mt19937_64 spread(std::hash<std::string>{}(index));
    const auto firstAt = Clock::now();
    measuredFrom = firstAt + kWarmUp;
    for (auto& room : all) {
        room.nextIntentAt =
            firstAt + std::chrono::milliseconds(interval.count() > 0 ? spread() % static_cast<std::uint64_t>(interval.count()) : 0);
    }
    for (auto& s : seats) s->Poll();

    // The anchor: a bare round trip to the same server under the same load (one prober in a run).
    std::vector<double> bare;
    std::thread prober([&] {
        httplib::Client c(host, port);
        while (!stopping && index == "0") {
            const auto t0 = Clock::now();
            if (c.Get("/health") && t0 >= measuredFrom) bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    });
    std::vector<std::thread> threads;
    for (auto& io : ios) threads.emplace_back([io = io.get()] { io->run(); });
    // The warm-up and the measured window, not a wait for a result.
    std::this_thread::sleep_until(measuredFrom + std::chrono::seconds(seconds));
    stopping = true;
    const double window = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    const long moves = accepted.load();
    for (auto& io : ios) io->stop();
    for (auto& t : threads) t.join();
    prober.join();

    std::vector<double> fanout;
    for (const auto& room : all) {
        for (std::size_t n = 0; n < room.sent.size(); ++n) {
            if (!room.sent[n] || *room.sent[n] < measuredFrom) continue;
            std::optional<Time> last;
            for (const auto& seat : room.got) {
                if (seat.size() <= n || !seat[n]) {
                    last.reset();
                    break;
                }
                last = std::max(last.value_or(*seat[n]), *seat[n]);
            }
            if (last) fanout.push_back(std::chrono::duration<double, std::milli>(*last - *room.sent[n]).count());
        }
    }
    if (!sync.empty()) {
        std::ofstream out(sync / (index + ".fanout"));
        for (const auto ms : fanout) out << ms << "\n";
        std::ofstream bareOut(sync / (index + ".bare"));
        for (const auto ms : bare) bareOut << ms << "\n";
        std::ofstream intentOut(sync / (index + ".intent"));
        for (const auto ms : intentAnswers) intentOut << ms << "\n";
    }
    std::printf("rooms %d, seats %d, window %.1f s\n", rooms, rooms * kSeats, window);
    std::printf("moves accepted %ld (%.0f/s), refused %ld, connection failures %ld; busy (503) answers to %ld polls, %ld intents\n",
                moves, static_cast<double>(moves) / window, refused.load(), failures.load(), busyPolls.load(),
                busyIntents.load());
    std::printf("intent to every seat's event: p50 %.2f ms, p99 %.2f ms over %zu intents\n", Percentile(fanout, 0.5),
                Percentile(fanout, 0.99), fanout.size());
    std::printf("an intent's own answer: p50 %.2f ms, p99 %.2f ms\n", Percentile(intentAnswers, 0.5),
                Percentile(intentAnswers, 0.99));
    std::printf("bare round trip (GET /health) under the same load: p50 %.2f ms, p99 %.2f ms\n", Percentile(bare, 0.5),
                Percentile(bare, 0.99));
    std::printf("moves_per_second=%.0f fanout_p99_ms=%.3f bare_p99_ms=%.3f refused=%ld busy=%ld failures=%ld\n",
                static_cast<double>(moves) / window, Percentile(fanout, 0.99), Percentile(bare, 0.99), refused.load(),
                busyPolls.load() + busyIntents.load(), failures.load());
    return 0;
}
