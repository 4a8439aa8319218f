#pragma once

#include "scenes/back_key_handler.h"
#include "scenes/builders.h"
#include "scenes/clips.h"
#include "scenes/confirm_scene_manager.h"
#include "scenes/current_player_script.h"
#include "scenes/lobby_manager.h"
#include "scenes/main_menu_manager.h"
#include "scenes/palette.h"
#include "scenes/player_preferences.h"
#include "scenes/rules_page.h"
#include "scenes/settings_manager.h"

// What the scenes' authoring takes from the scenes library by bare name: the builders every
// screen is made of, the palette they are coloured from and the components the screens hold.
namespace authoring {

using scenes::FitBoldLine;
using scenes::MakeButton;
using scenes::MakeInputField;
using scenes::MakeLabel;
using scenes::MakeObject;
using scenes::MakePanel;
using scenes::MakeRulesPage;
using scenes::MakeSoundHolder;
using scenes::Rect;
using scenes::RegisterClips;
namespace palette = scenes::palette;

using scenes::BackKeyHandler;
using scenes::ConfirmSceneManager;
using scenes::currentPlayerScript;
using scenes::LobbyManager;
using scenes::MainMenuManager;
using scenes::PlayerPreferences;
using scenes::SettingsManager;
using scenes::SoundManager;

}  // namespace authoring
