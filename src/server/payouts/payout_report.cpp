/*
 * Turns payout records into text for the operator, as JSON values or as an aligned table. The JSON
 * builders copy a player's text unchanged and leave quoting to whoever serialises the value, while
 * the table escapes it before any column is measured, so the widths are those of the escaped text.
 * Both take their times from the same UTC formatter; an absent writing time becomes null in JSON
 * and "unknown" in the table.
 */
#include "payout_report.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "server/core/display_name.h"
#include "utf8/utf8.h"

namespace ludo::server {
namespace {

using nlohmann::json;

std::string TimeText(const std::optional<std::int64_t>& seconds) {
    return seconds ? UtcTime(*seconds) : "unknown";
}

json TimeJson(const std::optional<std::int64_t>& seconds) {
    return seconds ? json(UtcTime(*seconds)) : json();
}

// What a player typed, as the operator may read it: every character that could steer the
// terminal or turn the line round (controls, bidirectional embeddings, overrides, isolates)
// and every byte that is not UTF-8 shows escaped, "\u202E" or "\xFF"; a backslash as "\\".
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the expected length: 0x41 means 1, 0xC3 means 2, 0xE2 means 3.
        // A stray continuation byte such as 0x85 also gets 2 and is left to the validity check
        // below.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view sequence = std::string_view(text).substr(i, length);
        // Only one byte is escaped and skipped, so decoding resumes at the very next byte and a
        // good character after a bad byte is kept.
        if (sequence.size() < length || !utf8::IsValid(sequence)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", lead);
            out += hex;
            ++i;
            continue;
        }
        std::size_t at = 0;
        const char32_t c = utf8::NextCharacter(sequence, at);
        i += length;
        if (c == '\\') {
            out += "\\\\";
        } else if (service::IsForbiddenInName(c)) {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        } else {
            out += sequence;
        }
    }
    return out;
}

// Characters, not bytes, so columns line up for names beyond ASCII.
std::size_t Width(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xc0) != 0x80;
    return n;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "; ") + part;
    return out;
}

}  // namespace

std::string UtcTime(std::int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

json PayoutJson(const Payout& payout) {
    json out = {{"userId", payout.userId},
                {"email", payout.email},
                {"name", payout.name},
                {"method", std::string(PayoutMethodName(payout.method))},
                {"number", payout.number},
                {"coin", payout.coin},
                {"writtenAt", TimeJson(payout.writtenAt)},
                {"problems", payout.problems}};
    if (payout.paidAt) out["paidAt"] = TimeJson(payout.paidAt);
    if (payout.confirmed) out["confirmed"] = *payout.confirmed;
    return out;
}

json PayoutsJson(const std::vector<Payout>& payouts) {
    json out = json::array();
    for (const auto& payout : payouts) out.push_back(PayoutJson(payout));
    return out;
}

std::string PayoutsTable(const std::vector<Payout>& payouts, bool paid) {
    if (payouts.empty()) return paid ? "no paid requests\n" : "no waiting requests\n";
    std::vector<std::vector<std::string>> lines;
    lines.push_back({"USER ID", "E-MAIL", "NAME", "METHOD", "NUMBER", "COIN", "WRITTEN (UTC)"});
    // CONFIRMED goes in front of the last cell so far, WRITTEN, so this must happen before further
    // columns are appended. The rows below repeat the same steps, because a cell's column is only
    // its position in the line.
    if (!paid) lines.back().insert(lines.back().end() - 1, "CONFIRMED");
    if (paid) lines.back().push_back("PAID (UTC)");
    lines.back().push_back("PROBLEMS");
    for (const auto& p : payouts) {
        lines.push_back({Escaped(p.userId), Escaped(p.email), Escaped(p.name),
                         std::string(PayoutMethodName(p.method)), Escaped(p.number), Escaped(p.coin),
                         TimeText(p.writtenAt)});
        if (!paid) lines.back().insert(lines.back().end() - 1, p.confirmed ? std::to_string(*p.confirmed) : "?");
        if (paid) lines.back().push_back(TimeText(p.paidAt));
        lines.back().push_back(Escaped(Joined(p.problems)));
    }
    // Sized from the heading, so each row must have as many cells as the heading: nine, for
    // waiting and paid requests alike.
    std::vector<std::size_t> widths(lines.front().size(), 0);
    for (const auto& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], Width(line[i]));
    }
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            // Pads to the column's width plus a gap of two: with width 7, a cell of 4 characters
            // gets 5 spaces.
            if (i + 1 < line.size()) text += std::string(widths[i] - Width(line[i]) + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    }
    return out;
}

}  // namespace ludo::server
