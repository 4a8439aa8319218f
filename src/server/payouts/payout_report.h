#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "payouts.h"

namespace ludo::server {

// "2026-12-24T00:44:05Z".
std::string UtcTime(std::int64_t unixSeconds);

// {"userId","email","name","method","number","coin","writtenAt","problems"}, and "paidAt" for a
// paid request, "confirmed" for a waiting one; times are UTC texts, null when unknown.
nlohmann::json PayoutJson(const Payout& payout);
nlohmann::json PayoutsJson(const std::vector<Payout>& payouts);

// A table for people, one request a line; control and text-direction characters from the
// records show escaped ("\u202E"), so a player's text can neither steer the operator's
// terminal nor turn a line round.
std::string PayoutsTable(const std::vector<Payout>& payouts, bool paid);

}  // namespace ludo::server
