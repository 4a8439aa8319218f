#pragma once

#include <string>

namespace online {

// What a player is told when the server refuses their tap in an online match, by the
// service's error code. The server's own message is for developers and goes to the log.
std::string RefusalText(int errorCode);

}  // namespace online
