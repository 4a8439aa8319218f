#pragma once

#include <ostream>
#include <string>

#include "server/core/clock.h"

namespace ludo::server {

// Exit statuses of `ludo-server payouts`.
inline constexpr int kPayoutsOk = 0;
inline constexpr int kPayoutsFailed = 1;     // the storage failed, or there was nothing to pay
inline constexpr int kPayoutsUsage = 2;      // the command line is wrong
inline constexpr int kPayoutsMalformed = 3;  // done, but a record shown is malformed

// `ludo-server payouts list|done|paid ...`; argv[1] is "payouts". Reads nothing but the storage
// named on the command line: no key or other server setting.
int RunPayoutsCommand(int argc, const char* const* argv, const service::Clock& clock, std::ostream& out,
                      std::ostream& err);

std::string PayoutsUsage();

}  // namespace ludo::server
