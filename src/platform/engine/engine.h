#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio.h"
#include "contacts.h"
#include "game_object.h"
#include "key_value_store.h"
#include "log.h"
#include "main_thread_queue.h"
#include "network.h"
#include "random.h"
#include "scene.h"
#include "settings.h"
#include "ui.h"

namespace engine {

using SceneAuthor = std::function<void(Scene&)>;

// The frame loop and everything a game asks of its engine. The driver (the window or the
// scripted mode) calls RunFrame with the time that passed; the engine never reads a clock.
//
// One frame: hand-over queue, Start of newly active components, contact-begin for overlaps
// that appeared since the last frame, input (taps, Back, text), Update, routines, then a
// requested scene load.
class Engine {
public:
    explicit Engine(Settings settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Scenes
    void RegisterScene(const std::string& name, SceneAuthor author);
    bool HasScene(const std::string& name) const { return authors_.contains(name); }
    // Takes effect at the end of the current frame; the caller's later steps still run.
    void LoadScene(const std::string& name);
    // Loads a scene at once, for the first scene before the loop runs.
    void LoadSceneNow(const std::string& name);
    Scene* activeScene() const { return scene_.get(); }
    // Counts scene loads: a new scene may take the freed place of the old one, so its
    // address cannot tell that a load happened.
    long sceneLoads() const { return sceneLoads_; }
    // Ends the active scene, routines and components, leaving none; for shutting down.
    void UnloadActiveScene();
    GameObject* Find(const std::string& name) const { return scene_ ? scene_->Find(name) : nullptr; }

    // Frames
    void RunFrame(double dt);
    double time() const { return time_; }
    long frameCount() const { return frames_; }
    // Called after each frame's scene changes; the front end redraws then.
    std::function<void()> onFrameEnd;

    // Headless drivers pass over the frames in which nothing can change: no input or queued
    // work, no contact to retest, no component to start, every updating component idle
    // without input, no routine going on. Each such frame only advances the clock and the
    // frame count, exactly as running it would. Passes over at most `limit` frames of `dt`
    // and returns how many; none while a front end draws every frame or skipping is off.
    // The frame before anything is observed must be a real one (RunFrame), so that what
    // an Update derives from the clock is up to date.
    long SkipIdleFrames(double dt, long limit);
    void SetFrameSkipping(bool on) { frameSkipping_ = on; }
    bool frameSkipping() const { return frameSkipping_; }

    // Input, applied in the next frame as a person's would be.
    void PressBack() { pendingBack_ = true; }
    bool BackPressed() const { return backThisFrame_; }
    void Tap(GameObject& object);
    void SetFocus(InputField* field);
    InputField* focus() const { return focus_; }
    // Typed text for the focused field, or for `field` when given.
    void TypeText(const std::string& text, InputField* field = nullptr);
    void Backspace();

    // Quitting runs every quit handler and saves the store.
    void Quit();
    bool quitRequested() const { return quit_; }

    // Presentation settings that the game asks for; the front end honours them.
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetVSyncCount(int count) { vSyncCount_ = count; }
    int vSyncCount() const { return vSyncCount_; }

    // Audio: every play is recorded; the front end, when attached, also sounds it.
    void SetAudioOutput(AudioOutput* output) { audioOutput_ = output; }
    void RecordPlay(const AudioSource& source);
    void RecordStop(const AudioSource& source);
    // Labels of the sources played since the previous call.
    std::vector<std::string> TakePlays();

    // Services
    Log& log() { return log_; }
    KeyValueStore& store() { return *store_; }
    Network& network() { return network_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    const Settings& settings() const { return settings_; }
    RiggedValues& rigged() { return rigged_; }
    // A generator for the game: seeded by SeedRandom when a test or benchmark asked.
    Random MakeRandom();
    void SeedRandom(unsigned seed) { seed_ = seed; }

private:
    struct PendingInput {
        enum class Kind { Tap, Text, Backspace } kind;
        int objectId = -1;
        std::string text;
        InputField* field = nullptr;
    };
    void ApplyInput();
    void SwapScene(const std::string& name);
    bool NextFrameIdle();

    Settings settings_;
    Log log_;
    std::unique_ptr<KeyValueStore> store_;
    Network network_;
    MainThreadQueue mainThread_;
    RiggedValues rigged_;
    std::optional<unsigned> seed_;

    std::map<std::string, SceneAuthor> authors_;
    std::unique_ptr<Scene> scene_;
    std::optional<std::string> pendingLoad_;
    ContactTracker contacts_;

    double time_ = 0;
    long frames_ = 0;
    long sceneLoads_ = 0;
    bool pendingBack_ = false;
    bool backThisFrame_ = false;
    std::vector<PendingInput> input_;
    std::vector<PendingInput> applying_;
    InputField* focus_ = nullptr;
    bool quit_ = false;
    bool frameSkipping_;

    int targetFrameRate_ = 30;
    int vSyncCount_ = 1;
    AudioOutput* audioOutput_ = nullptr;
    std::vector<std::string> plays_;
};

}  // namespace engine
