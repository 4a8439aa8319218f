/*
 * Fills a script runner with the app's own commands, handing each group the engine or service it
 * works on.
 */
#include "script_commands.h"

#include "ad_commands.h"
#include "journal_script.h"
#include "online_commands.h"
#include "platform/sdl/offscreen.h"
#include "room_commands.h"

namespace app {

void AddAppCommands(ScriptRunner& runner, App& game) {
    engine::Engine& engine = game.engine();
    // The lambda keeps a reference to the engine, so the runner must not run this command once the
    // game is gone.
    runner.AddCommand("screenshot", [&engine](const std::string& args) {
        if (args.empty()) throw ScriptError("\"screenshot\" needs a file name");
        std::string error;
        if (!sdl::WriteScreenshot(engine, args, error)) throw ScriptError("screenshot failed: " + error);
    });
    AddOnlineCommands(runner, engine, game.online());
    AddAdCommands(runner, game.ads());
    AddJournalCommand(runner, engine, game.journal());
    AddRoomCommands(runner, engine, game.rooms(), game.roomClient());
}

}  // namespace app
