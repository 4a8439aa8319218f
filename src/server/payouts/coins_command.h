#pragma once

#include <ostream>
#include <string>

#include "server/core/clock.h"

namespace ludo::server {

// `ludo-server coins grant USER_ID N --reason TEXT --storage LOC` and
// `ludo-server coins show USER_ID --storage LOC`; argv[1] is "coins". Each prints one JSON line,
// the account's balance ({"confirmed","held","paid"}). Exit statuses as `payouts`.
int RunCoinsCommand(int argc, const char* const* argv, const service::Clock& clock, std::ostream& out,
                    std::ostream& err);

std::string CoinsUsage();

}  // namespace ludo::server
