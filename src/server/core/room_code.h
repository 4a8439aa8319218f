#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ludo::service {

// Room codes: six characters that cannot be mistaken for one another when read aloud or typed
// from another screen (no 0/O, no 1/I/L).
inline constexpr std::string_view kRoomCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kRoomCodeLength = 6;

// Drawn from the system's secure generator.
std::string NewRoomCode();
// The code in its stored form (upper case), or none when it cannot be a room code.
std::optional<std::string> NormalisedRoomCode(std::string_view typed);

}  // namespace ludo::service
