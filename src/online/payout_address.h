#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace online {

enum class PayoutMethod { Bkash, Paypal };

// The number or address a payout goes to, as typed: surrounding blanks are dropped. Empty
// when the text cannot be one: a bKash number is 11 to 14 digits with an optional leading
// "+"; a PayPal address is a plausible e-mail address.
std::optional<std::string> PayoutAddress(PayoutMethod method, std::string_view typed);

}  // namespace online
