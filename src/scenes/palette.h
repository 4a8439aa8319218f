#pragma once

#include "platform/engine/contrast.h"
#include "platform/engine/geometry.h"

// The game's colours, shared by every scene so that the screens look like one game.
namespace scenes::palette {

inline constexpr engine::Color kBackground{24, 32, 56, 255};
inline constexpr engine::Color kPanel{245, 240, 228, 255};
inline constexpr engine::Color kPanelEdge{60, 48, 36, 255};
inline constexpr engine::Color kText{32, 28, 24, 255};
inline constexpr engine::Color kLightText{250, 248, 240, 255};
inline constexpr engine::Color kWarning{200, 40, 40, 255};
inline constexpr engine::Color kConfirm{24, 124, 52, 255};
inline constexpr engine::Color kButton{240, 170, 40, 255};
inline constexpr engine::Color kButtonSecondary{66, 96, 180, 255};
inline constexpr engine::Color kField{255, 255, 255, 255};
inline constexpr engine::Color kShade{0, 0, 0, 150};

inline constexpr engine::Color kRed{204, 40, 38, 255};
inline constexpr engine::Color kGreen{46, 160, 67, 255};
inline constexpr engine::Color kYellow{240, 190, 30, 255};
inline constexpr engine::Color kBlue{34, 100, 206, 255};

// The game's dark or light text, whichever reads better on `fill`.
inline engine::Color TextOn(engine::Color fill) { return engine::MoreContrasting(fill, kText, kLightText); }

inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

}  // namespace scenes::palette
