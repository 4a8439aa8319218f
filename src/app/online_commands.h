#pragma once

#include "platform/online_client/fault_injecting_client.h"
#include "script_runner.h"

namespace app {

// The scripted mode's view of the online service:
//   db PATH                  one JSON line: the value at PATH, read with the operator's rights
//   fail OPERATION CODE      the next OPERATION (createAccount, signIn, updateDisplayName,
//                            set, get) fails with the service error CODE
//   service ready            the dependency check asks the real service again
//   service unavailable N    the dependency check reports the status N (1 to 7)
// While an operation is under way the virtual clock waits for its outcome.
void AddOnlineCommands(ScriptRunner& runner, engine::Engine& engine, online_client::FaultInjectingClient& client);

}  // namespace app
