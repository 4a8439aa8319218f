/*
 * Turns a room code and its event count into one line of text and back, keeping the code even when
 * no count can be read.
 */
#include "room_notice.h"

#include <charconv>

namespace ludo::service {

std::string RoomNoticeText(const std::string& code, std::int64_t events) { return code + " " + std::to_string(events); }

std::pair<std::string, std::optional<std::int64_t>> ParseRoomNotice(std::string_view notice) {
    const auto space = notice.find(' ');
    if (space == std::string_view::npos) return {std::string(notice), std::nullopt};
    const auto code = std::string(notice.substr(0, space));
    const auto text = notice.substr(space + 1);
    std::int64_t events = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), events);
    // The whole rest must be a number: "AB 12" gives 12, while "AB 12x" and "AB " give the code
    // alone.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return {code, std::nullopt};
    return {code, events};
}

}  // namespace ludo::service
