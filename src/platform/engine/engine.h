#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio.h"
#include "clips.h"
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
// One frame: hand-over queue, the scene's awaited operations that ended, Start of newly active components, contact-begin for overlaps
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
    // Counts every scene load: a new scene may sit at a freed one's address, a count never repeats.
    long sceneLoads() const { return sceneLoads_; }
    // Ends the active scene, routines and components, leaving none; for shutting down.
    void UnloadActiveScene();
    GameObject* Find(const std::string& name) const { return scene_ ? scene_->Find(name) : nullptr; }

    // Frames
    void RunFrame(double dt);
    double time() const { return time_; }
    // The time of the first frame since the one that ran before this: time() unless frames
    // were passed over in between. An Update that notices a change made before those frames
    // dates it to then, the frame in which it would have noticed it had every frame run.
    double noticeTime() const { return noticeTime_; }
    long frameCount() const { return frames_; }
    // The frame of the active scene that runs or ran last; its first is 1.
    long sceneFrame() const { return frames_ - sceneStartFrame_; }
    // After the current frame, runs frames of 1 / target frame rate at once, unseen and
    // unheard, before `more` each, while it says so and the scene stays; for bringing a
    // restored scene to where it stood. Frame ends are not reported meanwhile.
    void CatchUp(std::function<bool()> more) {
        catchUp_ = std::move(more);
        catchUpLoads_ = sceneLoads_;
    }
    bool catchingUp() const { return catchingUp_; }
    // Called after each frame's scene changes; the front end redraws then.
    std::function<void()> onFrameEnd;

    // Headless drivers pass over the frames in which nothing can change: no input or queued
    // work, no contact to retest, no component to start, every updating component idle
    // without input, no routine going on. Each such frame only advances the clock and the
    // frame count, exactly as running it would. Passes over at most `limit` frames of `dt`
    // and returns how many; none while a front end draws every frame or skipping is off.
    // The frame before anything is observed must be a real one (RunFrame), so that what
    // an Update derives from the clock, or left for the next frame that runs, is up to date;
    // and a driver changes the scene only after a real frame, never between passing over
    // frames and running the next (as they would have run, nothing came between them).
    long SkipIdleFrames(double dt, long limit);
    void SetFrameSkipping(bool on) { frameSkipping_ = on; }
    bool frameSkipping() const { return frameSkipping_; }

    // Input, applied in the next frame as a person's would be.
    void PressBack() { pendingBack_ = true; }
    bool BackPressed() const { return backThisFrame_; }
    void Tap(GameObject& object);
    // The object whose person's tap the button handlers are running for; null otherwise,
    // also while code raises a click with Invoke().
    const GameObject* tapTarget() const { return tapTarget_; }
    void SetFocus(InputField* field);
    InputField* focus() const { return focus_; }
    // The object a person's finger or mouse went down on; a tap is its release there. Shown
    // pressed while the pointer stays over it. Null once released or its scene has gone.
    void Hold(const GameObject* object);
    void SetHeldOver(bool over) { heldOver_ = over; }
    const GameObject* held() const;
    const GameObject* pressed() const { return heldOver_ ? held() : nullptr; }
    // Typed text for the focused field, or for `field` when given.
    void TypeText(const std::string& text, InputField* field = nullptr);
    void Backspace();
    // Space or Enter: taps the scene's confirm target as a person's tap there would, unless
    // a field is being typed into (the key is its own then).
    void PressConfirm();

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
    // The player's sound switch: when off, plays are still recorded but never sounded.
    void SetSoundOn(bool on) { soundOn_ = on; }
    bool soundOn() const { return soundOn_; }
    void RecordPlay(const AudioSource& source);
    void RecordStop(const AudioSource& source);
    void RecordRelease(const AudioSource& source);
    // Labels of the sources played since the previous call.
    std::vector<std::string> TakePlays();
    // Counts the plays so far as taken, without making their list.
    void DropPlays() { plays_.clear(); }

    // Services
    Log& log() { return log_; }
    ClipLibrary& clips() { return clips_; }
    KeyValueStore& store() { return *store_; }
    // The app goes to the background, where the system may end it without a word: the store
    // and whatever else registered to be kept are made durable first.
    void EnterBackground();
    std::vector<std::function<void()>> onBackground;
    Network& network() { return network_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    const Settings& settings() const { return settings_; }
    RiggedValues& rigged() { return rigged_; }
    // A generator for the game: seeded by SeedRandom when a test or benchmark asked.
    Random MakeRandom();
    void SeedRandom(unsigned seed) { seed_ = seed; }

private:
    struct PendingInput {
        enum class Kind { Tap, Text, Backspace, Confirm } kind;
        int objectId = -1;
        std::string text;
        InputField* field = nullptr;
    };
    void ApplyInput();
    void StepFrame(double dt);
    void RunCatchUp();
    // The input boundary: valid UTF-8, capped by characters, the player told of a cut.
    void SetFieldText(InputField& field, std::string text);
    void SwapScene(const std::string& name);
    bool NextFrameIdle();

    Settings settings_;
    Log log_;
    ClipLibrary clips_;
    std::unique_ptr<KeyValueStore> store_;
    Network network_;
    MainThreadQueue mainThread_;
    RiggedValues rigged_;
    std::optional<unsigned> seed_;

    std::map<std::string, SceneAuthor> authors_;
    std::unique_ptr<Scene> scene_;
    long sceneLoads_ = 0;
    std::optional<std::string> pendingLoad_;
    ContactTracker contacts_;

    double time_ = 0;
    double noticeTime_ = 0;
    std::optional<double> firstPassedOver_;  // since the last frame that ran
    long frames_ = 0;
    long sceneStartFrame_ = 0;
    bool pendingBack_ = false;
    bool backThisFrame_ = false;
    std::vector<PendingInput> input_;
    std::vector<PendingInput> applying_;
    InputField* focus_ = nullptr;
    int heldId_ = -1;
    long heldLoads_ = 0;
    bool heldOver_ = false;
    bool quit_ = false;
    const GameObject* tapTarget_ = nullptr;
    std::function<bool()> catchUp_;
    long catchUpLoads_ = 0;  // the scene that asked; a catch-up ends with it
    bool catchingUp_ = false;
    bool frameSkipping_;

    int targetFrameRate_ = 30;
    int vSyncCount_ = 1;
    AudioOutput* audioOutput_ = nullptr;
    bool soundOn_ = true;
    // Each play is kept as its label's place among the labels heard so far, which are few:
    // a match plays thousands of sounds.
    std::deque<std::string> playLabels_;
    std::vector<const std::string*> plays_;
};

}  // namespace engine
