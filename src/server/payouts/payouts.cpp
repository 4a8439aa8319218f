/*
 * Lists withdrawal requests and settles them, by payment or refusal. Waiting requests are put
 * together from rows of the "Users" tree, the account and the coin balance; paid ones come from
 * the ledger's stored copy of the request. Both go through the same reader, which notes malformed
 * content in the payout's problems instead of failing, so one bad request does not hide the
 * others. Storage errors, by contrast, end the call and are returned. Whether a request is still
 * waiting is decided by the storage at the moment it is moved or refused, not by an earlier read.
 */
#include "payouts.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "payout/payout_address.h"
#include "server/core/tree_path.h"
#include "server/core/tree_rows.h"
#include "server/core/tree_service.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::MakeError;
using service::NodeRow;
using service::Result;
using service::TreePath;

constexpr const char* kUsers = "Users";
constexpr const char* kRequest = "withdraw";
constexpr std::size_t kShownValueBytes = 60;

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ASCII-only, so cutting it short never splits a character.
std::string Shown(const json& value) {
    // Bytes that are not UTF-8 are replaced, so a damaged string is shown rather than making dump
    // throw. The result is at most 63 bytes: 60 and the three dots.
    std::string text = value.dump(-1, ' ', true, json::error_handler_t::replace);
    if (text.size() > kShownValueBytes) text = text.substr(0, kShownValueBytes) + "...";
    return text;
}

std::string KindOf(const json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (value.is_string()) return "a string";
    if (value.is_boolean()) return "a boolean";
    if (value.is_null()) return "null";
    return "a number";
}

// The text of `member`; a value of another kind is noted as a problem and shown as its JSON text.
std::string TextMember(const json& record, const char* member, const std::string& owner,
                       std::vector<std::string>& problems) {
    auto it = record.find(member);
    // A missing member is no problem at this level: name and email may be absent, and ReadRequest
    // itself notes the members it requires.
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    problems.push_back(owner + "\"" + member + "\" is " + KindOf(*it) + " (" + Shown(*it) +
                       "), not a string");
    return Shown(*it);
}

void ReadRequest(const json& request, Payout& payout) {
    if (!request.is_object()) {
        payout.problems.push_back("the request is " + KindOf(request) + " (" + Shown(request) +
                                  "), not an object");
        return;
    }
    for (const char* member : {"number", "coin"}) {
        if (!request.contains(member))
            payout.problems.push_back(std::string("the request has no \"") + member + "\"");
    }
    payout.number = TextMember(request, "number", "", payout.problems);
    payout.coin = TextMember(request, "coin", "", payout.problems);
    // TextMember has already noted a coin that is not a string, so only strings are tested here.
    // AllDigits is true for an empty text, hence the separate test: "250" passes, while "", "-5"
    // and "2.5" each add a problem.
    if (request.contains("coin") && request["coin"].is_string() &&
        (payout.coin.empty() || !AllDigits(payout.coin))) {
        payout.problems.push_back("\"coin\" is not decimal digits (" + Shown(request["coin"]) + ")");
    }
    payout.method = PayoutMethodOf(payout.number);
}

// What one user's node holds that a payout needs: its user record's fields and its request.
struct UserRows {
    std::vector<NodeRow> record;   // rows of "name" and "email"
    std::vector<NodeRow> request;  // rows of "withdraw"
};

std::string UserKey(const std::string& userId) { return service::PathKey({kUsers, userId}); }
TreePath RequestPath(const std::string& userId) { return {kUsers, userId, kRequest}; }
// The request's bytes leave its owner's quota with it.
service::AreaPath RequestInArea(const std::string& userId) {
    return {RequestPath(userId), service::PathKey(service::UserArea(userId))};
}

// Sorts rows read at or below "Users" by the user they belong to.
std::map<std::string, UserRows> RowsByUser(const std::vector<NodeRow>& rows) {
    std::map<std::string, UserRows> users;
    for (const auto& row : rows) {
        const auto segments = service::KeySegments(row.key);
        // Segment 1 is the user id and segment 2 the member, so a row with fewer segments has
        // nothing to sort by. Deeper rows stay with their member: Users, u1, withdraw, coin goes
        // to the request of u1.
        if (segments.size() < 3 || segments[0] != kUsers) continue;
        if (segments[2] == kRequest) {
            users[segments[1]].request.push_back(row);
        } else if (segments[2] == "name" || segments[2] == "email") {
            users[segments[1]].record.push_back(row);
        }
    }
    return users;
}

Result<Payout> WaitingPayout(service::Storage& storage, const std::string& userId, const UserRows& rows) {
    Payout payout;
    payout.userId = userId;
    const json record = service::AssembleValue(UserKey(userId), rows.record);
    if (record.is_object()) {
        payout.name = TextMember(record, "name", "the user record's ", payout.problems);
        payout.email = TextMember(record, "email", "the user record's ", payout.problems);
    }
    auto account = storage.FindAccountById(userId);
    if (!account) return account.error();
    // The account's address replaces the user record's, which remains only when no account is
    // found. A problem noted for the record's own email stays in the list.
    if (account.value()) payout.email = account.value()->email;
    ReadRequest(service::AssembleValue(service::PathKey(RequestPath(userId)), rows.request), payout);
    payout.writtenAt = service::LatestWrite(rows.request);
    auto balance = storage.ReadCoinBalance(userId);
    if (!balance) return balance.error();
    // The request's own hold counts for it: only one request of an account waits at a time.
    payout.confirmed = balance->credited - balance->paid;
    return payout;
}

Payout LedgerPayout(const service::PaidRequest& paid) {
    Payout payout;
    payout.userId = paid.userId;
    payout.email = paid.email;
    payout.name = paid.name;
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // is not an object, so ReadRequest notes a problem and the rest of the ledger can still be
    // listed.
    ReadRequest(json::parse(paid.requestJson, nullptr, false), payout);
    payout.writtenAt = paid.writtenAt;
    payout.paidAt = paid.paidAt;
    return payout;
}

}  // namespace

PayoutMethod PayoutMethodOf(std::string_view number) {
    const auto method = payout::PayoutMethodOf(number);
    if (!method) return PayoutMethod::Unknown;
    // Whatever is recognised other than Bkash becomes Paypal, so a further method in the payout
    // namespace would need a branch of its own here.
    return *method == payout::PayoutMethod::Bkash ? PayoutMethod::Bkash : PayoutMethod::Paypal;
}

std::string_view PayoutMethodName(PayoutMethod method) {
    switch (method) {
        case PayoutMethod::Bkash:
            return "bkash";
        case PayoutMethod::Paypal:
            return "paypal";
        case PayoutMethod::Unknown:
            break;
    }
    return "unknown";
}

Result<std::vector<Payout>> WaitingPayouts(service::Storage& storage) {
    auto rows = storage.ReadSubtree({kUsers});
    if (!rows) return rows.error();
    std::vector<Payout> payouts;
    // The map is ordered by user id, which gives the list its order. A user with only a name or
    // email has an entry too and is passed over before any account or balance lookup.
    for (const auto& [userId, userRows] : RowsByUser(rows.value())) {
        if (userRows.request.empty()) continue;
        auto payout = WaitingPayout(storage, userId, userRows);
        if (!payout) return payout.error();
        payouts.push_back(std::move(payout.value()));
    }
    return payouts;
}

Result<Payout> MarkPaid(service::Storage& storage, const std::string& userId, std::int64_t now) {
    // The id becomes a segment of a storage path, so it is checked before any path is built from
    // it.
    if (auto problem = service::SegmentProblem(userId); !problem.empty()) {
        return MakeError(ErrorCode::InvalidArgument, "not a user id: " + problem);
    }
    auto rows = storage.ReadSubtree({kUsers, userId});
    if (!rows) return rows.error();
    // operator[] adds an empty entry for a user without rows, and the temporary map lives until
    // the call has returned. Of the result only the email and name go into the ledger entry; an
    // error here returns before anything is moved.
    auto waiting = WaitingPayout(storage, userId, RowsByUser(rows.value())[userId]);
    if (!waiting) return waiting.error();
    service::PaidRequest paid;
    paid.userId = userId;
    paid.email = waiting->email;
    paid.name = waiting->name;
    paid.paidAt = now;
    // The move itself finds out whether a request is waiting: it may have changed since the read.
    auto moved = storage.MovePaidRequest(RequestInArea(userId), std::move(paid));
    if (!moved) return moved.error();
    // No value means that nothing was waiting at the moment of the move, for example because
    // another run had already settled the request.
    if (!moved.value()) return MakeError(ErrorCode::NotFound, "user " + userId + " has no waiting request");
    return LedgerPayout(*moved.value());
}

service::Status RefusePayout(service::Storage& storage, const std::string& userId) {
    if (auto problem = service::SegmentProblem(userId); !problem.empty()) {
        return MakeError(ErrorCode::InvalidArgument, "not a user id: " + problem);
    }
    auto refused = storage.RefuseRequest(RequestInArea(userId), userId);
    if (!refused) return refused.error();
    if (!refused.value()) return MakeError(ErrorCode::NotFound, "user " + userId + " has no waiting request");
    return service::Ok{};
}

Result<std::vector<Payout>> PaidPayouts(service::Storage& storage) {
    auto paid = storage.ReadPaidRequests();
    if (!paid) return paid.error();
    std::vector<Payout> payouts;
    for (const auto& entry : paid.value()) payouts.push_back(LedgerPayout(entry));
    return payouts;
}

}  // namespace ludo::server
