#include "script_runner.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "object_json.h"
#include "platform/engine/layout.h"

namespace app {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// A decimal number as std::from_chars reads one: no leading space or '+', no hexadecimal.
// libc++ 13 (the WebAssembly build's) has no floating-point from_chars; strtod reads what
// the same check lets through the same way in the "C" locale, which the game never leaves.
bool ParseDecimal(const std::string& text, double& out) {
#if defined(__cpp_lib_to_chars)
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
#else
    std::size_t i = text.starts_with('-') ? 1 : 0;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) i++, digits = true;
    if (i < text.size() && text[i] == '.') ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) i++, digits = true;
    if (!digits) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    if (i != text.size()) return false;
    out = std::strtod(text.c_str(), nullptr);
    return true;
#endif
}

// The first word and the rest of the line.
// Any text prints: what is not valid UTF-8 shows as U+FFFD instead of stopping the dump.
std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The first blank ends the word and Trim drops the others, so "wait   2" gives "wait" and "2". A
// leading blank would give an empty word, which is why Run passes text already trimmed.
std::pair<std::string, std::string> SplitWord(const std::string& s) {
    const auto space = s.find_first_of(" \t");
    if (space == std::string::npos) return {s, {}};
    return {s.substr(0, space), Trim(s.substr(space + 1))};
}

// A person reaches only what is shown and not covered: a replay may do no more.
void RequireReachable(const engine::GameObject& object) {
    if (!object.activeInHierarchy())
        throw ScriptError("\"" + object.name + "\" is hidden: a person cannot reach it");
    if (!engine::ReachablePoint(engine::LayOut(object.scene()), object))
        throw ScriptError("\"" + object.name + "\" is covered: a person cannot reach it");
}

void RequireNoArgs(const std::string& command, const std::string& args) {
    if (!args.empty()) throw ScriptError("\"" + command + "\" takes no arguments");
}

}  // namespace

// The built-in commands capture `this`, so a copy of the runner would carry commands that still
// act on the first one.
ScriptRunner::ScriptRunner(engine::Engine& engine, std::ostream& out) : engine_(engine), out_(out) { AddBuiltins(); }

// A second command of the same name replaces the first, built-in ones included.
void ScriptRunner::AddCommand(const std::string& name, Command command) { commands_[name] = std::move(command); }

void ScriptRunner::RunFrames(int count) {
    int left = count;
    while (left > 0 && !engine_.quitRequested()) {
        if (hooksOn_)
            for (const auto& hook : beforeFrame_) hook();
        // The last frame is always run: the next command may observe it.
        const long skipped = engine_.SkipIdleFrames(kFrameSeconds, left - 1);
        if (skipped > 0) {
            left -= static_cast<int>(skipped);
            continue;
        }
        engine_.RunFrame(kFrameSeconds);
        --left;
    }
}

void ScriptRunner::RunInputFrame() {
    // A person sees the next screen only once it has started: when the input changed the
    // scene, its first frame runs too.
    const long before = engine_.sceneLoads();
    RunFrames(1);
    // Its hooks may wait for an operation the new scene started; a quit must not.
    if (engine_.sceneLoads() != before) frameOwed_ = !engine_.quitRequested();
}

void ScriptRunner::RunOwedFrame(bool withHooks) {
    if (!std::exchange(frameOwed_, false)) return;
    hooksOn_ = withHooks;
    RunFrames(1);
    hooksOn_ = true;
}

// A part of a frame counts as a whole one: 0.05 s is 1.5 frames and runs 2, while 0 s runs none.
void ScriptRunner::RunFor(double seconds) {
    // Whole frames until the time has passed; 1e-9 keeps 0.1 s from becoming 4 frames.
    RunFrames(static_cast<int>(std::ceil(seconds / kFrameSeconds - 1e-9)));
}

// Gives a changeable object from a const method, which works because engine_ is a reference.
// Callers need no null check, as a missing name or object throws.
engine::GameObject& ScriptRunner::FindObject(const std::string& name) const {
    if (name.empty()) throw ScriptError("an object name is missing");
    auto* object = engine_.Find(name);
    if (!object) {
        const auto* scene = engine_.activeScene();
        throw ScriptError("no object is named \"" + name + "\" in the scene \"" + (scene ? scene->name() : "") + "\"");
    }
    return *object;
}

void ScriptRunner::AddBuiltins() {
    AddCommand("tap", [this](const std::string& args) {
        auto& object = FindObject(args);
        if (!object.GetComponent<engine::Button>() && !object.GetComponent<engine::InputField>())
            throw ScriptError("\"" + args + "\" has no button to tap");
        RequireReachable(object);
        engine_.Tap(object);
        RunInputFrame();
    });
    AddCommand("back", [this](const std::string& args) {
        RequireNoArgs("back", args);
        engine_.PressBack();
        RunInputFrame();
    });
    AddCommand("type", [this](const std::string& args) {
        // NAME, one blank, then the text as it stands.
        const auto space = args.find_first_of(" \t");
        const std::string name = args.substr(0, space);
        const std::string text = space == std::string::npos ? std::string() : args.substr(space + 1);
        auto* field = FindObject(name).GetComponent<engine::InputField>();
        if (!field) throw ScriptError("\"" + name + "\" is not an input field");
        RequireReachable(field->gameObject());
        engine_.TypeText(text, field);
        RunInputFrame();
    });
    AddCommand("wait", [this](const std::string& args) {
        double seconds = -1;
        if (!ParseDecimal(args, seconds) || !std::isfinite(seconds) || seconds < 0 || seconds > 24 * 3600)
            throw ScriptError("\"wait\" needs a number of seconds from 0 to 86400, not \"" + args + "\"");
        RunFor(seconds);
    });
    AddCommand("frame", [this](const std::string& args) {
        // The next input lands in frame N of the active scene (its first is 1).
        long frame = 0;
        const auto* end = args.data() + args.size();
        const auto [ptr, ec] = std::from_chars(args.data(), end, frame);
        if (ec != std::errc() || ptr != end || frame < 1 || frame > 30L * 24 * 3600)
            throw ScriptError("\"frame\" needs a frame number from 1 to 2592000, not \"" + args + "\"");
        const long ran = engine_.sceneFrame();
        if (ran >= frame)
            throw ScriptError("the scene has run " + std::to_string(ran) + " frames, past the one before frame " +
                              args);
        RunFrames(static_cast<int>(frame - 1 - ran));
    });
    AddCommand("dice", [this](const std::string& args) {
        std::istringstream words(args);
        std::vector<int> values;
        for (std::string w; words >> w;) {
            if (w.size() != 1 || w[0] < '1' || w[0] > '6')
                throw ScriptError("a die shows 1 to 6, not \"" + w + "\"");
            values.push_back(w[0] - '0');
        }
        if (values.empty()) throw ScriptError("\"dice\" needs at least one value");
        for (int v : values) engine_.rigged().Push(v);
    });
    AddCommand("network", [this](const std::string& args) {
        if (args == "on") engine_.network().Override(true);
        else if (args == "off") engine_.network().Override(false);
        else throw ScriptError("\"network\" takes on or off, not \"" + args + "\"");
    });
    AddCommand("show", [this](const std::string& args) { out_ << Dump(ObjectJson(FindObject(args))) << "\n"; });
    AddCommand("state", [this](const std::string& args) {
        RequireNoArgs("state", args);
        out_ << Dump(StateJson(engine_)) << "\n";
    });
    AddCommand("sounds", [this](const std::string& args) {
        RequireNoArgs("sounds", args);
        out_ << Dump(nlohmann::json(engine_.TakePlays())) << "\n";
    });
    AddCommand("clipboard", [this](const std::string& args) {
        RequireNoArgs("clipboard", args);
        out_ << Dump(nlohmann::json{{"text", engine_.copiedText()}}) << "\n";
    });
    AddCommand("log", [this](const std::string& args) {
        RequireNoArgs("log", args);
        for (const auto& line : engine_.log().TakeNew())
            out_ << "[" << engine::Log::LevelName(line.level) << "] " << line.text << "\n";
    });
    AddCommand("store", [this](const std::string& args) {
        RequireNoArgs("store", args);
        out_ << nlohmann::json(engine_.store().values()).dump() << "\n";
    });
    AddCommand("quit", [this](const std::string& args) {
        RequireNoArgs("quit", args);
        Quit();
    });
}

int ScriptRunner::Run(std::istream& script, std::ostream& errors) {
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string whole = Trim(line);
        if (whole.empty() || whole.front() == '#') continue;
        auto [name, args] = SplitWord(whole);
        if (name == "type") {
            // Typed text is taken as it stands, blanks and # included.
            const auto rest = line.find_first_not_of(" \t", line.find_first_not_of(" \t") + name.size());
            args = rest == std::string::npos ? std::string() : line.substr(rest);
        } else if (const auto hash = args.find('#'); hash != std::string::npos) {
            args = Trim(args.substr(0, hash));
        }
        try {
            if (name != "quit") RunOwedFrame(true);
            const auto command = commands_.find(name);
            if (command == commands_.end()) throw ScriptError("unknown command \"" + name + "\"");
            command->second(args);
            out_.flush();
            if (engine_.quitRequested()) return 0;  // a quit, by command or by a button, ends the script
        } catch (const ScriptError& e) {
            out_.flush();
            errors << "script line " << number << ": " << e.what() << "\n";
            return 2;
        }
    }
    return 0;
}

void ScriptRunner::Quit() {
    RunOwedFrame(false);
    engine_.Quit();
}

}  // namespace app
