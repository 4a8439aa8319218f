#pragma once

#include "platform/engine/engine.h"

namespace scenes {

// Spins its object about z without end: 200 degrees a second, in cycles of 25 whole turns
// that start again from the starting angle, so the restart is invisible.
class currentPlayerScript : public engine::Component {
public:
    static constexpr double kDegreesPerSecond = 200;
    static constexpr double kTurnsPerCycle = 25;

    void Start() override;
    void Update() override;
    // The angle is a function of the clock alone.
    bool IdleWithoutInput() const override { return true; }

private:
    double startTime_ = 0;
    float startAngle_ = 0;
    long long cycles_ = 0;  // whole cycles turned so far
};

}  // namespace scenes
