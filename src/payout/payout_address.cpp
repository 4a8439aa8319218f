/*
 * Checks typed payout addresses by their form alone and tells a stored one's method by trying the
 * same checks in turn.
 */
#include "payout_address.h"

#include <algorithm>

namespace ludo::payout {

namespace {

constexpr std::size_t kMinDigits = 11;
constexpr std::size_t kMaxDigits = 14;
constexpr std::size_t kMaxAddress = 254;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    // A character that is not blank exists here, so the backward search finds one. For two blanks,
    // "abc" and a blank, first is 2, last is 4 and the length 3.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBkashNumber(std::string_view text) {
    // Only one "+" is dropped, and it is not counted: "+" with 14 digits passes, while a second
    // "+" fails the digit test.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text.size() >= kMinDigits && text.size() <= kMaxDigits && std::all_of(text.begin(), text.end(), IsDigit);
}

// One "@" between a local part and a dotted domain, no blanks or controls anywhere.
bool IsEmailAddress(std::string_view text) {
    if (text.size() > kMaxAddress) return false;
    // Where char is signed, bytes above 0x7f are negative; without the cast they would count as
    // controls and non-ASCII letters would be refused.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return false;
    const auto at = text.find('@');
    if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view domain = text.substr(at + 1);
    const auto dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return false;
    // The domain has a dot after its first character by now, so it is not empty and front() is
    // valid.
    return domain.find("..") == std::string_view::npos && domain.front() != '-';
}

}  // namespace

std::optional<std::string> PayoutAddress(PayoutMethod method, std::string_view typed) {
    const std::string_view text = Trimmed(typed);
    const bool valid = method == PayoutMethod::Bkash ? IsBkashNumber(text) : IsEmailAddress(text);
    if (!valid) return std::nullopt;
    return std::string(text);
}

std::optional<PayoutMethod> PayoutMethodOf(std::string_view number) {
    // The order does not affect the result: an e-mail address needs an "@", which a number cannot
    // contain.
    for (const auto method : {PayoutMethod::Bkash, PayoutMethod::Paypal}) {
        if (PayoutAddress(method, number)) return method;
    }
    return std::nullopt;
}

}  // namespace ludo::payout
