#pragma once

#include <cstdio>
#include <string>

#include "platform/engine/log.h"

namespace sdl {

// While it lives, catches what libraries write straight to the process's standard error (the
// audio library reports a missing sound card in many raw lines of its own) and then writes it
// into the log file, not onto the player's console, one line each after `source`.
class StderrCapture {
public:
    StderrCapture(engine::Log& log, std::string source);
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

private:
    engine::Log& log_;
    std::string source_;
    int saved_ = -1;
    std::FILE* sink_ = nullptr;
};

}  // namespace sdl
