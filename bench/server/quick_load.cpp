// Load client for quick match: PLAYERS accounts all join the queue of rooms of SIZE at once, each
// on a connection of its own, then look until seated. Checks that everyone is seated, none twice,
// every room full of people and started; prints how long the seating took, beside the same number
// of rooms created and filled by hand (POST /v1/rooms, /join, /start) on the same server in the
// same run: the anchor.
//   bench_quick_load HOST PORTS PLAYERS SIZE
// PORTS is one port, or several servers' on one database, comma-separated: the players are dealt
// out over them, as a load balancer would.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "port_list.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

httplib::Headers Auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// A request asked again while the server is busy (503), as the game's clients do.
httplib::Result Retried(const std::function<httplib::Result()>& send) {
    for (int attempt = 0;; ++attempt) {
        auto r = send();
        if (r && r->status != 503) return r;
        if (attempt == 50) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(50 * (attempt + 1)));
    }
}

json Must(httplib::Result r, int status, const char* what) {
    if (!r || r->status != status) {
        std::fprintf(stderr, "%s failed: %s\n", what, r ? r->body.c_str() : "no answer");
        std::exit(1);
    }
    return json::parse(r->body);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_quick_load HOST PORTS PLAYERS SIZE\n");
        return 2;
    }
    const std::string host = argv[1];
    const std::vector<int> ports = PortList(argv[2]);
    const int players = std::atoi(argv[3]);
    const int size = std::atoi(argv[4]);
    if (players <= 0 || (size != 2 && size != 4) || players % size != 0) {
        std::fprintf(stderr, "PLAYERS must be a multiple of SIZE, which is 2 or 4\n");
        return 2;
    }
    const auto portOf = [&](std::size_t i) { return ports[i % ports.size()]; };

    // Accounts of this run only, each as if from its own address (the bench is a trusted proxy).
    const auto run = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    std::vector<std::string> tokens(static_cast<std::size_t>(players)), ids(tokens.size());
    {
        std::vector<std::thread> signups;
        const std::size_t threads = 16;
        for (std::size_t t = 0; t < threads; ++t) {
            signups.emplace_back([&, t] {
                httplib::Client c(host, portOf(t));
                c.set_read_timeout(120, 0);
                for (std::size_t i = t; i < tokens.size(); i += threads) {
                    const json body{{"email", "quick" + std::to_string(i) + "-" + run + "@bench.test"},
                                    {"password", "bench-password-1"},
                                    {"displayName", "Player " + std::to_string(i)}};
                    const auto address = "10." + std::to_string(std::hash<std::string>{}(run) % 200) + "." +
                                         std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
                    const auto made = Must(Retried([&] {
                        return c.Post("/v1/accounts/signup", {{"X-Forwarded-For", address}}, body.dump(),
                                      "application/json");
                    }), 200, "sign-up");
                    tokens[i] = made["idToken"];
                    ids[i] = made["user"]["id"];
                }
            });
        }
        for (auto& t : signups) t.join();
    }

    // The anchor: as many rooms made by hand, their seats filled and started, by as many threads.
    const std::size_t rooms = tokens.size() / static_cast<std::size_t>(size);
    double anchorMillis = 0;
    {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> makers;
        const auto start = Clock::now();
        for (std::size_t t = 0; t < rooms; ++t) {
            makers.emplace_back([&, t] {
                httplib::Client c(host, portOf(t));
                c.set_read_timeout(120, 0);
                const std::size_t r = next++;
                const auto first = r * static_cast<std::size_t>(size);
                const auto room = Must(Retried([&] {
                    return c.Post("/v1/rooms", Auth(tokens[first]), json{{"players", size}}.dump(), "application/json");
                }), 201, "room creation");
                const std::string path = "/v1/rooms/" + room["code"].get<std::string>();
                for (int s = 1; s < size; ++s)
                    Must(Retried([&] {
                        return c.Post((path + "/join").c_str(), Auth(tokens[first + static_cast<std::size_t>(s)]), "{}",
                                      "application/json");
                    }), 200, "join");
                Must(Retried([&] { return c.Post((path + "/start").c_str(), Auth(tokens[first]), "{}", "application/json"); }),
                     200, "start");
            });
        }
        for (auto& t : makers) t.join();
        anchorMillis = Millis(Clock::now() - start);
    }

    // Everyone joins at once, each on a connection of its own, and looks until seated.
    std::vector<json> seatedRoom(tokens.size());
    std::vector<double> joinAnswers(tokens.size()), seatedAfter(tokens.size());
    std::atomic<int> looks{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> joiners;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        joiners.emplace_back([&, i] {
            httplib::Client c(host, portOf(i));
            c.set_read_timeout(120, 0);
            while (!go) std::this_thread::yield();  // every joiner leaves together
            const auto start = Clock::now();
            auto answer = Must(Retried([&] {
                return c.Post("/v1/rooms/quick", Auth(tokens[i]), json{{"players", size}, {"wait", 600}}.dump(),
                              "application/json");
            }), 200, "quick join");
            joinAnswers[i] = Millis(Clock::now() - start);
            while (answer["room"].is_null()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++looks;
                answer = Must(Retried([&] { return c.Get("/v1/rooms/quick", Auth(tokens[i])); }), 200, "quick look");
            }
            seatedAfter[i] = Millis(Clock::now() - start);
            seatedRoom[i] = answer["room"];
        });
    }
    const auto start = Clock::now();
    go = true;
    for (auto& t : joiners) t.join();
    const double allSeatedMillis = Millis(Clock::now() - start);

    // Everyone once, every room full of people and started.
    std::map<std::string, std::set<std::string>> people;
    int faults = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& room = seatedRoom[i];
        const int seat = room["seat"];
        if (room["seats"][static_cast<std::size_t>(seat)]["userId"] != ids[i] || room["started"] != true) ++faults;
        if (!people[room["code"]].insert(ids[i]).second) ++faults;
    }
    for (const auto& [code, who] : people)
        if (who.size() != static_cast<std::size_t>(size)) ++faults;
    std::printf("players %d in rooms of %d over %zu server(s): %zu rooms, %d faults (a player not seated, seated twice, "
                "or a room not full)\n",
                players, size, ports.size(), people.size(), faults);
    std::printf("all seated in %.0f ms (%.0f players/s); join answer p50 %.1f ms, p99 %.1f ms; seated p50 %.1f ms, "
                "p99 %.1f ms; %d looks\n",
                allSeatedMillis, players / (allSeatedMillis / 1000), Percentile(joinAnswers, 0.5),
                Percentile(joinAnswers, 0.99), Percentile(seatedAfter, 0.5), Percentile(seatedAfter, 0.99), looks.load());
    std::printf("anchor: the same %zu rooms made, filled and started by hand: %.0f ms; quick match / by hand: %.2f\n",
                rooms, anchorMillis, allSeatedMillis / anchorMillis);
    return faults == 0 ? 0 : 1;
}
