/*
 * Turns HTTP requests about coins into CoinLedger calls and their results into JSON. The path
 * tests let a caller choose the route before the body is parsed: a reward callback goes to
 * RouteRewardCallback without a principal, the other coin paths to RouteCoins with one. The shape
 * of body and path is checked here, so the ledger is handed typed values, and the ledger's own
 * errors are passed on unchanged.
 */
#include "coin_routes.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::MakeError;

constexpr std::string_view kSessions = "/v1/ads/sessions";
constexpr std::string_view kFinish = "/finish";

// The {id} of /v1/ads/sessions/{id}/finish; empty for any other path.
std::string_view FinishedSession(std::string_view path) {
    if (!path.starts_with(kSessions) || !path.ends_with(kFinish)) return {};
    // No ending of the prefix begins the suffix, so the two cannot overlap and both cuts stay
    // within the path.
    path.remove_prefix(kSessions.size());
    path.remove_suffix(kFinish.size());
    // After the cuts, "/ab" gives "ab". An empty rest (".../sessions/finish"), a lone "/"
    // (".../sessions//finish") and "/a/b" are refused, so an id is one non-empty segment.
    if (path.size() < 2 || path.front() != '/' || path.find('/', 1) != std::string_view::npos) return {};
    return path.substr(1);
}

service::Result<std::string> Placement(const std::string& body) {
    // With exceptions off, bad JSON comes back as a discarded value, which is tested before
    // anything is looked up in it.
    const auto parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return MakeError(ErrorCode::MalformedJson, "the request body must be a JSON object");
    const auto it = parsed.find("placement");
    if (it == parsed.end() || !it->is_string())
        return MakeError(ErrorCode::InvalidArgument, "\"placement\" must be a string");
    return it->get<std::string>();
}

}  // namespace

bool IsRewardCallback(http::verb method, std::string_view path) {
    return method == http::verb::post && path == "/v1/ads/callback";
}

service::Result<json> RouteRewardCallback(service::CoinLedger& coins, const std::string& body) {
    const auto parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return MakeError(ErrorCode::MalformedJson, "the request body must be a JSON object");
    service::RewardCallback callback;
    const auto text = [&](const char* name, std::string& out) {
        const auto it = parsed.find(name);
        if (it == parsed.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    const auto whole = [&](const char* name, std::int64_t& out) {
        const auto it = parsed.find(name);
        // Tests the JSON type, not the value: 5 passes, while 5.0 and "5" are refused.
        if (it == parsed.end() || !it->is_number_integer()) return false;
        out = it->get<std::int64_t>();
        return true;
    };
    if (!text("transaction", callback.transaction) || !text("user", callback.user) ||
        !whole("amount", callback.amount) || !whole("timestamp", callback.timestamp) ||
        !text("signature", callback.signature)) {
        return MakeError(ErrorCode::InvalidArgument,
                         "a callback has \"transaction\", \"user\" and \"signature\" strings and \"amount\" and "
                         "\"timestamp\" whole numbers");
    }
    auto credited = coins.Reward(callback);
    if (!credited) return credited.error();
    return json{{"credited", credited.value()}};
}

bool IsCoinPath(std::string_view path) {
    // The method is not looked at, so a wrong method on these paths still reaches RouteCoins and
    // ends in its NotFound.
    return path == "/v1/coins" || path == kSessions || !FinishedSession(path).empty();
}

service::Result<json> RouteCoins(service::CoinLedger& coins, const service::Principal& who, http::verb method,
                                 std::string_view path, const std::string& body) {
    // Tested before path and method, so without a ledger even a well-formed request gets NotFound.
    if (!coins.settings().ledger) return MakeError(ErrorCode::NotFound, "this service keeps no coin ledger");
    if (path == "/v1/coins" && method == http::verb::get) {
        auto balance = coins.Balance(who);
        if (!balance) return balance.error();
        return service::BalanceJson(*balance);
    }
    if (path == kSessions && method == http::verb::post) {
        auto placement = Placement(body);
        if (!placement) return placement.error();
        auto session = coins.OpenAdSession(who, *placement);
        if (!session) return session.error();
        return json{{"session", *session}};
    }
    if (const auto id = FinishedSession(path); !id.empty() && method == http::verb::post) {
        auto balance = coins.FinishAdSession(who, id);
        if (!balance) return balance.error();
        // The credit reported is the configured amount, not a difference between two balances.
        return json{{"credited", coins.settings().creditPerVideo}, {"coins", service::BalanceJson(*balance)}};
    }
    return MakeError(ErrorCode::NotFound, "no such endpoint");
}

}  // namespace ludo::server
