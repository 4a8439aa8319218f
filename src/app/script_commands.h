#pragma once

#include "app.h"
#include "script_runner.h"

namespace app {

// Every command of the scripted mode beyond the runner's own: screenshots, the online
// service, ads, the journal and rooms; the same for the desktop and the browser.
void AddAppCommands(ScriptRunner& runner, App& game);

}  // namespace app
