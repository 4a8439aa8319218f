#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "temp_dir.h"

namespace testing_support {

inline engine::Settings TestSettings(const std::filesystem::path& dataDir) {
    engine::Settings s;
    s.dataDir = dataDir;
    s.flushLogEachLine = false;
    // The same tests run again with every frame run: passing over idle frames must not
    // change what they see.
    s.frameSkipping = std::getenv("LUDO_EVERY_FRAME") == nullptr;
    return s;
}

// An engine on the virtual clock with its own data directory.
class EngineTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 30.0;

    EngineTest() : engine_(TestSettings(dir_.path())) { engine_.log().SetEcho(false); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_.RunFrame(kFrame);
    }
    // Frames until `seconds` of virtual time have passed.
    void RunFor(double seconds) { Frames(static_cast<int>(seconds * 30 + 0.5)); }

    TempDir dir_;
    engine::Engine engine_;
};

}  // namespace testing_support
