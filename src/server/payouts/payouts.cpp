#include "payouts.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "email_rules.h"
#include "tree_path.h"
#include "tree_rows.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::makeError;
using service::NodeRow;
using service::Result;
using service::TreePath;

constexpr const char* kUsers = "Users";
constexpr const char* kRequest = "withdraw";
constexpr std::size_t kShownValueBytes = 60;

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ASCII-only, so cutting it short never splits a character.
std::string shown(const json& value) {
    std::string text = value.dump(-1, ' ', true, json::error_handler_t::replace);
    if (text.size() > kShownValueBytes) text = text.substr(0, kShownValueBytes) + "...";
    return text;
}

std::string kindOf(const json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (value.is_string()) return "a string";
    if (value.is_boolean()) return "a boolean";
    if (value.is_null()) return "null";
    return "a number";
}

// The text of `member`; a value of another kind is noted as a problem and shown as its JSON text.
std::string textMember(const json& record, const char* member, const std::string& owner,
                       std::vector<std::string>& problems) {
    auto it = record.find(member);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    problems.push_back(owner + "\"" + member + "\" is " + kindOf(*it) + " (" + shown(*it) +
                       "), not a string");
    return shown(*it);
}

void readRequest(const json& request, Payout& payout) {
    if (!request.is_object()) {
        payout.problems.push_back("the request is " + kindOf(request) + " (" + shown(request) +
                                  "), not an object");
        return;
    }
    for (const char* member : {"number", "coin"}) {
        if (!request.contains(member))
            payout.problems.push_back(std::string("the request has no \"") + member + "\"");
    }
    payout.number = textMember(request, "number", "", payout.problems);
    payout.coin = textMember(request, "coin", "", payout.problems);
    if (request.contains("coin") && request["coin"].is_string() &&
        (payout.coin.empty() || !allDigits(payout.coin))) {
        payout.problems.push_back("\"coin\" is not decimal digits (" + shown(request["coin"]) + ")");
    }
    payout.method = payoutMethodOf(payout.number);
}

// What one user's node holds that a payout needs: its user record's fields and its request.
struct UserRows {
    std::vector<NodeRow> record;   // rows of "name" and "email"
    std::vector<NodeRow> request;  // rows of "withdraw"
};

std::string userKey(const std::string& userId) { return service::pathKey({kUsers, userId}); }
TreePath requestPath(const std::string& userId) { return {kUsers, userId, kRequest}; }

// Sorts rows read at or below "Users" by the user they belong to.
std::map<std::string, UserRows> rowsByUser(const std::vector<NodeRow>& rows) {
    std::map<std::string, UserRows> users;
    for (const auto& row : rows) {
        const auto segments = service::keySegments(row.key);
        if (segments.size() < 3 || segments[0] != kUsers) continue;
        if (segments[2] == kRequest) {
            users[segments[1]].request.push_back(row);
        } else if (segments[2] == "name" || segments[2] == "email") {
            users[segments[1]].record.push_back(row);
        }
    }
    return users;
}

Result<Payout> waitingPayout(service::Storage& storage, const std::string& userId, const UserRows& rows) {
    Payout payout;
    payout.userId = userId;
    const json record = service::assembleValue(userKey(userId), rows.record);
    if (record.is_object()) {
        payout.name = textMember(record, "name", "the user record's ", payout.problems);
        payout.email = textMember(record, "email", "the user record's ", payout.problems);
    }
    auto account = storage.findAccountById(userId);
    if (!account) return account.error();
    if (account.value()) payout.email = account.value()->email;
    readRequest(service::assembleValue(service::pathKey(requestPath(userId)), rows.request), payout);
    payout.writtenAt = service::latestWrite(rows.request);
    return payout;
}

Payout ledgerPayout(const service::PaidRequest& paid) {
    Payout payout;
    payout.userId = paid.userId;
    payout.email = paid.email;
    payout.name = paid.name;
    readRequest(json::parse(paid.requestJson, nullptr, false), payout);
    payout.writtenAt = paid.writtenAt;
    payout.paidAt = paid.paidAt;
    return payout;
}

}  // namespace

PayoutMethod payoutMethodOf(std::string_view number) {
    std::string_view digits = number;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.size() >= 11 && digits.size() <= 14 && allDigits(digits)) return PayoutMethod::Bkash;
    if (service::looksLikeEmail(number)) return PayoutMethod::Paypal;
    return PayoutMethod::Unknown;
}

std::string_view payoutMethodName(PayoutMethod method) {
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

Result<std::vector<Payout>> waitingPayouts(service::Storage& storage) {
    auto rows = storage.readSubtree({kUsers});
    if (!rows) return rows.error();
    std::vector<Payout> payouts;
    for (const auto& [userId, userRows] : rowsByUser(rows.value())) {
        if (userRows.request.empty()) continue;
        auto payout = waitingPayout(storage, userId, userRows);
        if (!payout) return payout.error();
        payouts.push_back(std::move(payout.value()));
    }
    return payouts;
}

Result<Payout> markPaid(service::Storage& storage, const std::string& userId, std::int64_t now) {
    if (auto problem = service::segmentProblem(userId); !problem.empty()) {
        return makeError(ErrorCode::InvalidArgument, "not a user id: " + problem);
    }
    auto rows = storage.readSubtree({kUsers, userId});
    if (!rows) return rows.error();
    auto waiting = waitingPayout(storage, userId, rowsByUser(rows.value())[userId]);
    if (!waiting) return waiting.error();
    service::PaidRequest paid;
    paid.userId = userId;
    paid.email = waiting->email;
    paid.name = waiting->name;
    paid.paidAt = now;
    // The move itself finds out whether a request is waiting: it may have changed since the read.
    auto moved = storage.movePaidRequest(requestPath(userId), std::move(paid));
    if (!moved) return moved.error();
    if (!moved.value()) return makeError(ErrorCode::NotFound, "user " + userId + " has no waiting request");
    return ledgerPayout(*moved.value());
}

Result<std::vector<Payout>> paidPayouts(service::Storage& storage) {
    auto paid = storage.readPaidRequests();
    if (!paid) return paid.error();
    std::vector<Payout> payouts;
    for (const auto& entry : paid.value()) payouts.push_back(ledgerPayout(entry));
    return payouts;
}

}  // namespace ludo::server
