#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ludo::service {

// A room notice's text, "CODE EVENTS": the room and the length its log grew to. Read from
// "CODE" alone too, as older servers send it, with no length.
std::string RoomNoticeText(const std::string& code, std::int64_t events);
std::pair<std::string, std::optional<std::int64_t>> ParseRoomNotice(std::string_view notice);

}  // namespace ludo::service
