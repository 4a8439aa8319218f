/*
 * Points the process's standard error at a temporary file for the object's lifetime, then restores
 * it and copies the non-empty lines to the log.
 */
#include "stderr_capture.h"

#include <unistd.h>

#include <sstream>

namespace sdl {

StderrCapture::StderrCapture(engine::Log& log, std::string source) : log_(log), source_(std::move(source)) {
    // Text buffered earlier still belongs to the old destination.
    std::fflush(stderr);
    sink_ = std::tmpfile();
    saved_ = sink_ ? ::dup(STDERR_FILENO) : -1;
    if (saved_ < 0 || ::dup2(::fileno(sink_), STDERR_FILENO) < 0) {
        // Nothing is caught then: the lines go where they always went.
        if (saved_ >= 0) ::close(saved_);
        if (sink_) std::fclose(sink_);
        saved_ = -1;
        sink_ = nullptr;
    }
}

StderrCapture::~StderrCapture() {
    if (!sink_) return;
    // Buffered text must reach the temporary file before the descriptor is switched back.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::string caught;
    // The duplicated descriptor shares its file position, which the captured writes have moved to
    // the end.
    std::rewind(sink_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink_)) > 0;) caught.append(buffer, n);
    std::fclose(sink_);
    std::istringstream lines(caught);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) log_.WriteToFile(engine::Log::Level::Info, source_ + ": " + line);
}

}  // namespace sdl
