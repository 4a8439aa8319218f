#pragma once

#include <functional>

#include "platform/engine/engine.h"

namespace scenes {

// Runs `onBack` in each frame in which the Back key was pressed while its object is shown.
class BackKeyHandler : public engine::Component {
public:
    explicit BackKeyHandler(std::function<void()> onBack) : onBack_(std::move(onBack)) {}
    void Update() override {
        if (engine().BackPressed()) onBack_();
    }

private:
    std::function<void()> onBack_;
};

}  // namespace scenes
