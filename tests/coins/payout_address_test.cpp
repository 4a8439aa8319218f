/*
 * Checks, as one table of typed texts, which payout addresses are taken and in what form they come
 * back. A taken address is returned without the blanks around it, and a refused one gives an empty
 * optional.
 */
#include <gtest/gtest.h>

#include "online/payout_address.h"

namespace {

using online::PayoutAddress;
using online::PayoutMethod;

// The bKash rows fix the length at 11 to 14 digits, with at most one plus in front that is not
// counted: 10 and 15 digits are refused. The PayPal rows need exactly one @, text before it, and a
// domain with a dot and no empty part.
TEST(PayoutAddressTest, TakesWhatAPayoutCanGoToAndNothingElse) {
    const struct {
        PayoutMethod method;
        const char* typed;
        const char* taken;  // nullptr: refused
    } cases[] = {
        {PayoutMethod::Bkash, "01712345678", "01712345678"},
        {PayoutMethod::Bkash, "+8801712345678", "+8801712345678"},
        {PayoutMethod::Bkash, "  01712345678 ", "01712345678"},
        {PayoutMethod::Bkash, "12345678901234", "12345678901234"},
        {PayoutMethod::Bkash, "", nullptr},
        {PayoutMethod::Bkash, "0171234567", nullptr},  // 10 digits
        {PayoutMethod::Bkash, "123456789012345", nullptr},
        {PayoutMethod::Bkash, "0171-234-5678", nullptr},
        {PayoutMethod::Bkash, "++01712345678", nullptr},
        {PayoutMethod::Bkash, "0171234567a", nullptr},
        {PayoutMethod::Bkash, "rahim@example.com", nullptr},
        {PayoutMethod::Paypal, "rahim@example.com", "rahim@example.com"},
        {PayoutMethod::Paypal, " r.k+ludo@mail.example.org\t", "r.k+ludo@mail.example.org"},
        {PayoutMethod::Paypal, "", nullptr},
        {PayoutMethod::Paypal, "rahim", nullptr},
        {PayoutMethod::Paypal, "@example.com", nullptr},
        {PayoutMethod::Paypal, "rahim@", nullptr},
        {PayoutMethod::Paypal, "rahim@example", nullptr},
        {PayoutMethod::Paypal, "rahim@example.", nullptr},
        {PayoutMethod::Paypal, "ra him@example.com", nullptr},
        {PayoutMethod::Paypal, "a@b@example.com", nullptr},
        {PayoutMethod::Paypal, "rahim@example..com", nullptr},
        {PayoutMethod::Paypal, "01712345678", nullptr},
    };
    for (const auto& c : cases) {
        const auto taken = PayoutAddress(c.method, c.typed);
        if (c.taken) EXPECT_EQ(taken, std::optional<std::string>(c.taken)) << c.typed;
        else EXPECT_EQ(taken, std::nullopt) << c.typed;
    }
    // 250 letters and the 12 characters of the domain make 262, while the shape is otherwise fine,
    // so only the length can refuse it.
    EXPECT_EQ(PayoutAddress(PayoutMethod::Paypal, std::string(250, 'a') + "@example.com"), std::nullopt)
        << "longer than any e-mail address";
}

}  // namespace
