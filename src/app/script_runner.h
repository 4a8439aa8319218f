#pragma once

#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace app {

// A script line that cannot be carried out: the runner reports it with its line number.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The scripted mode: one command a line, `#` starts a comment. Runs the real app on the
// virtual clock at 30 frames per second and prints what `show`, `state`, `sounds`, `log`,
// `store` ask for, one JSON line each.
class ScriptRunner {
public:
    static constexpr double kFrameSeconds = 1.0 / 30.0;

    // A command gets the rest of its line (trimmed) and throws ScriptError when it is wrong.
    using Command = std::function<void(const std::string& args)>;

    ScriptRunner(engine::Engine& engine, std::ostream& out);

    // Later layers add their own commands (ads, the database, screenshots).
    void AddCommand(const std::string& name, Command command);
    // Runs before every frame, after those added before it; the online commands use it to
    // hold the virtual clock while the service works, so that a script's outcome never
    // depends on the machine's speed.
    void AddBeforeFrame(std::function<void()> hook) { beforeFrame_.push_back(std::move(hook)); }

    // Runs the script; 0 when it ran to its end, 2 when a line was wrong (the message
    // names the line on `errors`). A frame that its last line left for the next command is
    // left for the next Run.
    int Run(std::istream& script, std::ostream& errors);
    // Quits the app as a person would (quit handlers run), after the frame left for the next
    // command, which then does not wait for the service.
    void Quit();

    void RunFrames(int count);
    // The frame that handles a tap, Back or typing; when it loads a scene, the new scene's
    // first frame runs before the next command (a quit does not wait for it).
    void RunInputFrame();
    void RunFor(double seconds);
    engine::GameObject& FindObject(const std::string& name) const;
    std::ostream& output() { return out_; }

private:
    void AddBuiltins();
    // Runs the frame that a scene load left for the next command; a quit runs it without the
    // hooks: a person quitting does not wait for the service.
    void RunOwedFrame(bool withHooks);

    engine::Engine& engine_;
    std::ostream& out_;
    std::map<std::string, Command> commands_;
    std::vector<std::function<void()>> beforeFrame_;
    bool frameOwed_ = false;
    bool hooksOn_ = true;
};

}  // namespace app
