/*
 * Lets a script make the next house ad fail, and refuses any argument but "fail".
 */
#include "ad_commands.h"

namespace app {

void AddAdCommands(ScriptRunner& runner, ads::HouseAds& ads) {
    runner.AddCommand("ad", [&ads](const std::string& args) {
        if (args != "fail") throw ScriptError("\"ad\" takes fail, not \"" + args + "\"");
        ads.FailNextShow();
    });
}

}  // namespace app
