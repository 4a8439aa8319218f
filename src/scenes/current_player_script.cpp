#include "current_player_script.h"

namespace scenes {

void currentPlayerScript::Start() {
    startTime_ = engine().time();
    startAngle_ = gameObject().rotation;
    cycles_ = 0;
}

void currentPlayerScript::Update() {
    const double cycle = kTurnsPerCycle * 360.0;
    const double angle = kDegreesPerSecond * (engine().time() - startTime_);
    // What fmod(angle, cycle) gives, without its cost: the whole cycles are counted as the
    // clock goes on, and taking them off is exact (a whole number of cycles times one is,
    // and so is the difference of two numbers less than twice apart).
    while (angle >= static_cast<double>(cycles_ + 1) * cycle) ++cycles_;
    while (cycles_ > 0 && angle < static_cast<double>(cycles_) * cycle) --cycles_;
    const double turned = angle - static_cast<double>(cycles_) * cycle;
    gameObject().rotation = startAngle_ + static_cast<float>(turned);
}

}  // namespace scenes
