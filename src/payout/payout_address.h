#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ludo::payout {

enum class PayoutMethod { Bkash, Paypal };

// The number or address a payout goes to, as typed: surrounding blanks are dropped. Empty
// when the text cannot be one: a bKash number is 11 to 14 digits with an optional leading
// "+"; a PayPal address is a plausible e-mail address.
std::optional<std::string> PayoutAddress(PayoutMethod method, std::string_view typed);

// The method a stored "number" is paid by, by the same rules; empty when it can be neither.
std::optional<PayoutMethod> PayoutMethodOf(std::string_view number);

}  // namespace ludo::payout
