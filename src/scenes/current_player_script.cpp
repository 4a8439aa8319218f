#include "current_player_script.h"

#include <cmath>

namespace scenes {

void currentPlayerScript::Start() {
    startTime_ = engine().time();
    startAngle_ = gameObject().rotation;
}

void currentPlayerScript::Update() {
    const double cycle = kTurnsPerCycle * 360.0;
    const double angle = kDegreesPerSecond * (engine().time() - startTime_);
    // fmod of a smaller angle is that angle, exactly; it is dear enough to spare.
    const double turned = angle < cycle ? angle : std::fmod(angle, cycle);
    gameObject().rotation = startAngle_ + static_cast<float>(turned);
}

}  // namespace scenes
