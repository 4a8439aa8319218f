#pragma once

// What the phone takes as a payout address, and what it makes of it: the game, the server and
// the operator's tool are all held to this one table.
namespace ludo::test {

struct PayoutAddressCase {
    const char* typed;
    const char* asBkash;   // what a bKash request stores; nullptr: refused
    const char* asPaypal;  // the same for PayPal
};

inline constexpr PayoutAddressCase kPayoutAddressCases[] = {
    {"01712345678", "01712345678", nullptr},
    {"+8801712345678", "+8801712345678", nullptr},
    {"  01712345678 ", "01712345678", nullptr},
    {"12345678901234", "12345678901234", nullptr},
    {"", nullptr, nullptr},
    {"0171234567", nullptr, nullptr},  // 10 digits
    {"123456789012345", nullptr, nullptr},
    {"0171-234-5678", nullptr, nullptr},
    {"0171 234 5678", nullptr, nullptr},
    {"++01712345678", nullptr, nullptr},
    {"8801712345678+", nullptr, nullptr},
    {"+", nullptr, nullptr},
    {"0171234567a", nullptr, nullptr},
    {"rahim@example.com", nullptr, "rahim@example.com"},
    {" r.k+ludo@mail.example.org\t", nullptr, "r.k+ludo@mail.example.org"},
    {"o'brien@example.ie", nullptr, "o'brien@example.ie"},
    {"rahim", nullptr, nullptr},
    {"@example.com", nullptr, nullptr},
    {"rahim@", nullptr, nullptr},
    {"rahim@example", nullptr, nullptr},
    {"rahim@localhost", nullptr, nullptr},
    {"rahim@example.", nullptr, nullptr},
    {"ra him@example.com", nullptr, nullptr},
    {"a@b@example.com", nullptr, nullptr},
    {"rahim@example..com", nullptr, nullptr},
    {"rahim@-example.com", nullptr, nullptr},
    {"Rahim <rahim@example.com>", nullptr, nullptr},
};

}  // namespace ludo::test
