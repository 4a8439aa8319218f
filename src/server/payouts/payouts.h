#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/error.h"
#include "server/core/storage.h"

namespace ludo::server {

// How a request wants to be paid; no member names it, only the form of "number" tells.
enum class PayoutMethod { Bkash, Paypal, Unknown };

PayoutMethod PayoutMethodOf(std::string_view number);
std::string_view PayoutMethodName(PayoutMethod method);

// A withdrawal request as the operator sees it, waiting or paid.
struct Payout {
    std::string userId;
    std::string email;  // the account's, else the user record's
    std::string name;   // the user record's
    PayoutMethod method = PayoutMethod::Unknown;
    std::string number;  // the stored text; for a value that is not a string, its JSON text
    std::string coin;
    std::optional<std::int64_t> writtenAt;
    std::optional<std::int64_t> paidAt;  // only in the ledger
    // For a waiting request: the coins the server's ledger confirms the account earned and was not
    // yet paid, which "coin" must not exceed.
    std::optional<std::int64_t> confirmed;
    std::vector<std::string> problems;   // what is wrong with the records; empty when well-formed
};

// Every waiting request, by user id.
service::Result<std::vector<Payout>> WaitingPayouts(service::Storage& storage);

// Moves the user's waiting request into the paid ledger, which frees the player to ask again.
// NotFound, changing nothing, when the user has no waiting request.
service::Result<Payout> MarkPaid(service::Storage& storage, const std::string& userId, std::int64_t now);

// Turns the user's waiting request down: deletes it and frees the coins it held. NotFound,
// changing nothing, when the user has no waiting request.
service::Status RefusePayout(service::Storage& storage, const std::string& userId);

// The ledger, oldest payment first.
service::Result<std::vector<Payout>> PaidPayouts(service::Storage& storage);

}  // namespace ludo::server
