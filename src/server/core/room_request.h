#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "error.h"
#include "principal.h"

namespace ludo::service {

// What every room request reads first: its body as a JSON object (an empty body is an empty
// object), at most `maxBytes` long.
Result<nlohmann::json> RoomRequestBody(std::string_view body, std::size_t maxBytes);
// An optional whole-number field: absent, or its value, or an error naming it.
Result<std::optional<std::int64_t>> OptionalInteger(const nlohmann::json& body, const char* name);
// The signed-in player a room request comes from; the operator holds no seat.
Result<std::string> RoomPlayerOf(const Principal& who);

}  // namespace ludo::service
