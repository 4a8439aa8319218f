#include "request_log.h"

#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

namespace ludo::server {
namespace {

std::string Dump(const nlohmann::json& line) {
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // gmtime_r takes glibc's process-wide time zone lock, and every request logs its time: each
    // thread formats a second once.
    thread_local std::time_t formattedSecond = -1;
    thread_local char formatted[40];
    if (seconds != formattedSecond) {
        std::tm tm{};
        gmtime_r(&seconds, &tm);
        std::strftime(formatted, sizeof formatted, "%Y-%m-%dT%H:%M:%S", &tm);
        formattedSecond = seconds;
    }
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", formatted, static_cast<int>(millis));
    return out;
}

std::string RequestLogLine(std::string_view method, std::string_view path, int status, double durationMs,
                           std::string_view requestId) {
    // Written field by field, in the order a JSON object of them would print (sorted keys): one
    // line per request, and building the object first cost more than the rest of a small read.
    const char* level = status >= 500 ? "error" : (status >= 400 ? "warning" : "info");
    std::string line = "{\"duration_ms\":";
    line += Dump(static_cast<double>(static_cast<long long>(durationMs * 1000)) / 1000.0);
    line += ",\"level\":\"";
    line += level;
    line += "\",\"method\":";
    line += Dump(method);
    line += ",\"path\":";
    line += Dump(path);
    if (!requestId.empty()) {
        line += ",\"request_id\":";
        line += Dump(requestId);
    }
    line += ",\"status\":";
    line += std::to_string(status);
    line += ",\"time\":\"";
    line += UtcTimestamp();
    line += "\"}";
    return line;
}

std::string MessageLogLine(std::string_view level, std::string_view message, std::string_view requestId) {
    nlohmann::json line = {
        {"time", UtcTimestamp()}, {"level", std::string(level)}, {"message", std::string(message)}};
    if (!requestId.empty()) line["request_id"] = std::string(requestId);
    return Dump(line);
}

}  // namespace ludo::server
