#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/request_log.h"

namespace ludo::server {
namespace {

using nlohmann::json;

// One request and the level and duration its line should carry. loggedMs is ms cut, not rounded,
// to three decimals: 0.0496 becomes 0.049.
struct LineCase {
    std::string name;
    std::string method, path;
    int status;
    double ms;
    std::string requestId;
    std::string level;
    double loggedMs;
};

// The line is written field by field; it must read, and print, as the JSON object of its fields.
TEST(RequestLogLine, IsTheJsonObjectOfItsFields) {
    const std::vector<LineCase> cases = {
        {"Success", "GET", "/v1/data/Users/abc", 200, 0.0496, "5c85-1", "info", 0.049},
        {"ClientError", "PUT", "/v1/data/Users/abc/k", 413, 12.0, "5c85-2", "warning", 12.0},
        {"ServerError", "POST", "/v1/accounts/signin", 503, 1234.5678, "5c85-3", "error", 1234.567},
        {"NoRequestId", "-", "-", 431, 0.0, "", "warning", 0.0},
        {"PathToEscape", "GET", "/v1/data/\"quoted\"\\back\nline\x01", 404, 1.5, "5c85-4", "warning", 1.5},
        {"PathNotUtf8", "GET", "/v1/data/\xff\xfe", 400, 0.25, "5c85-5", "warning", 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = RequestLogLine(c.method, c.path, c.status, c.ms, c.requestId);
        const auto entry = json::parse(line);
        // The time cannot be predicted, so it is copied from the line itself; only its length is
        // checked here.
        json expected = {{"time", entry.value("time", "")},
                         {"level", c.level},
                         {"method", c.method},
                         {"path", c.path},
                         {"status", c.status},
                         {"duration_ms", c.loggedMs}};
        if (!c.requestId.empty()) expected["request_id"] = c.requestId;
        // nlohmann::json keeps keys sorted, so equal text requires the line's fields in
        // alphabetical order. The replace handler turns bytes that are not UTF-8 into the
        // replacement character instead of throwing.
        EXPECT_EQ(line, expected.dump(-1, ' ', false, json::error_handler_t::replace));
        EXPECT_EQ(entry.value("time", "").size(), std::string("2026-12-23T14:06:51.395Z").size());
    }
}

// The time is the clock's, in UTC, however often a thread asks within one second.
TEST(UtcTimestamp, ReadsAsTheClocksTime) {
    for (int i = 0; i < 3; ++i) {
        // Between two readings of the clock, however long the thread was held up between them.
        const auto before = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
        const std::string stamp = UtcTimestamp();
        const auto after = std::chrono::system_clock::now();
        std::tm tm{};
        ASSERT_NE(strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr) << stamp;
        const auto read = std::chrono::system_clock::from_time_t(timegm(&tm)) +
                          std::chrono::milliseconds(std::stoi(stamp.substr(20, 3)));
        EXPECT_GE(read, before) << stamp;
        EXPECT_LE(read, after) << stamp;
        EXPECT_EQ(stamp.back(), 'Z');
    }
}

}  // namespace
}  // namespace ludo::server
