#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ludo::server {

// Receives finished log lines (one JSON object each, no newline).
using LogSink = std::function<void(const std::string&)>;

std::string UtcTimestamp();

// {"time","level","method","path","status","duration_ms","request_id"}; `path` must carry no secrets
// (ours never do: tokens travel in headers and bodies only).
std::string RequestLogLine(std::string_view method, std::string_view path, int status, double durationMs,
                           std::string_view requestId = {});

std::string MessageLogLine(std::string_view level, std::string_view message, std::string_view requestId = {});

}  // namespace ludo::server
