/*
 * Runs one shared table of typed texts through the payout address check and through the function
 * that tells a stored address's method. The first test compares what each method accepts and in
 * what form; the second feeds the accepted forms back in and expects the same method.
 */
#include <gtest/gtest.h>

#include "payout/payout_address.h"
#include "support/payout_address_cases.h"

namespace {

using ludo::payout::PayoutAddress;
using ludo::payout::PayoutMethod;
using ludo::payout::PayoutMethodOf;

// A null entry in the table means that the method refuses the text.
std::optional<std::string> Expected(const char* taken) {
    return taken ? std::optional<std::string>(taken) : std::nullopt;
}

TEST(PayoutAddressTest, TakesWhatAPayoutCanGoToAndNothingElse) {
    for (const auto& c : ludo::test::kPayoutAddressCases) {
        EXPECT_EQ(PayoutAddress(PayoutMethod::Bkash, c.typed), Expected(c.asBkash)) << '"' << c.typed << '"';
        EXPECT_EQ(PayoutAddress(PayoutMethod::Paypal, c.typed), Expected(c.asPaypal)) << '"' << c.typed << '"';
    }
    // 250 letters and the 12 characters of "@example.com" make 262.
    EXPECT_EQ(PayoutAddress(PayoutMethod::Paypal, std::string(250, 'a') + "@example.com"), std::nullopt)
        << "longer than any e-mail address";
}

TEST(PayoutAddressTest, AStoredAddressIsReadAsTheMethodThatTookIt) {
    for (const auto& c : ludo::test::kPayoutAddressCases) {
        if (c.asBkash) {
            EXPECT_EQ(PayoutMethodOf(c.asBkash), PayoutMethod::Bkash) << c.asBkash;
        }
        if (c.asPaypal) {
            EXPECT_EQ(PayoutMethodOf(c.asPaypal), PayoutMethod::Paypal) << c.asPaypal;
        }
        // Text that neither method takes must not be read as belonging to one.
        if (!c.asBkash && !c.asPaypal) {
            EXPECT_EQ(PayoutMethodOf(c.typed), std::nullopt) << '"' << c.typed << '"';
        }
    }
}

}  // namespace
