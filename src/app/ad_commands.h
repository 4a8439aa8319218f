#pragma once

#include "platform/ads/house_ads.h"
#include "script_runner.h"

namespace app {

// `ad fail`: the next video shown fails, as a network's would.
void AddAdCommands(ScriptRunner& runner, ads::HouseAds& ads);

}  // namespace app
