#include "current_player_script.h"

#include <cmath>

namespace scenes {

void currentPlayerScript::Start() {
    startTime_ = engine().time();
    startAngle_ = gameObject().rotation;
}

void currentPlayerScript::Update() {
    const double cycle = kTurnsPerCycle * 360.0;
    const double turned = std::fmod(kDegreesPerSecond * (engine().time() - startTime_), cycle);
    gameObject().rotation = startAngle_ + static_cast<float>(turned);
}

}  // namespace scenes
