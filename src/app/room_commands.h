#pragma once

#include "online/room_session.h"
#include "platform/online_client/room_client.h"
#include "script_runner.h"

namespace app {

// The scripted mode's view of online matches:
//   room create N     creates a room for N players (2 to 4); one JSON line: code, seats, commitment
//   room join CODE    joins the room (again: the same seat); the same line
//   room start        starts the room (its host only)
//   room state        one JSON line: the room as the server reports it
//   room follow [N]   runs the match until it has played the room's log to its end (or its
//                     first N events) and every routine of the last has run its course
// While a room call is under way the virtual clock waits for its outcome.
void AddRoomCommands(ScriptRunner& runner, engine::Engine& engine, online::RoomSession& rooms,
                     const online_client::RoomClient* client);

}  // namespace app
