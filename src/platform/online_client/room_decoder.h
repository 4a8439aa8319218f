#pragma once

#include <string_view>

#include "room.h"
#include "service_backend.h"

namespace online_client {

// The rooms' answers, decoded as every other answer of the server is: never throwing, types
// and ranges checked, anything else an error naming what was wrong.
Result<Room> DecodeRoom(std::string_view body);
Result<EventBatch> DecodeEvents(std::string_view body);
// `{"accepted": n}`: the index of the event an intent produced.
Result<std::int64_t> DecodeAccepted(std::string_view body);

}  // namespace online_client
