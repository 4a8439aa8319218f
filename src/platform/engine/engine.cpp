/*
 * Runs the game frame by frame and owns the active scene, its input and the services around it.
 * RunFrame advances the clock by the time it is given and takes one step: queued work, awaited
 * operations, starts, contacts, input, updates, routines and last a requested scene change. Taps,
 * keys and LoadScene only leave a note that a later point in a step acts on, while LoadSceneNow
 * swaps at once. SkipIdleFrames moves the clock over frames that would change nothing and leaves a
 * mark from which the next step derives noticeTime_.
 */
#include "engine.h"

#include <algorithm>
#include <stdexcept>

#include "layout.h"
#include "platform/files/private_directory.h"
#include "utf8/utf8.h"
#include "words/language.h"

namespace engine {

// The initialisers read settings_, not the moved-from parameter, which works because settings_ is
// declared before the members built from it. If the data directory can't be made, the engine still
// starts, with a warning and no log file opened.
Engine::Engine(Settings settings)
    : settings_(std::move(settings)), network_(settings_.network), frameSkipping_(settings_.frameSkipping) {
    std::string problem;
    if (!files::CreatePrivateDirectory(settings_.dataDir, problem)) log_.Warning(problem);
    else log_.OpenFile(settings_.dataDir / "ludo.log");
    log_.SetFlushEachLine(settings_.flushLogEachLine);
    store_ = std::make_unique<KeyValueStore>(settings_.dataDir / "preferences.json", log_);
}

Engine::~Engine() {
    // Scene components may reach the engine's services while they are destroyed.
    scene_.reset();
}

void Engine::RegisterScene(const std::string& name, SceneAuthor author) { authors_[name] = std::move(author); }

void Engine::LoadScene(const std::string& name) {
    if (!authors_.contains(name)) {
        log_.Error("No scene is registered as \"" + name + "\"");
        return;
    }
    pendingLoad_ = name;
}

void Engine::LoadSceneNow(const std::string& name) {
    if (!authors_.contains(name)) throw std::invalid_argument("no scene named " + name);
    SwapScene(name);
}

void Engine::SwapScene(const std::string& name) {
    UnloadActiveScene();  // cancels the old scene's routines before its objects go
    scene_ = std::make_unique<Scene>(*this, name);
    ++sceneLoads_;
    // The next step raises frames_ before anything else, so a scene loaded at frame 100 first runs
    // at 101, its own frame 1.
    sceneStartFrame_ = frames_;
    authors_.at(name)(*scene_);
    scene_->FinishAuthoring();
}

void Engine::UnloadActiveScene() {
    // Focus and queued input refer to the old scene's fields and object ids, so they go before its
    // objects do.
    focus_ = nullptr;
    input_.clear();
    contacts_.Reset();
    pendingLoad_.reset();
    scene_.reset();
}

void Engine::Tap(GameObject& object) { input_.push_back({PendingInput::Kind::Tap, object.id(), {}, nullptr}); }

void Engine::SetFocus(InputField* field) { focus_ = field; }

void Engine::Hold(const GameObject* object) {
    heldId_ = object ? object->id() : -1;
    // An id is only a place in its scene's object list. Without the load count, the same number
    // would name an unrelated object after a scene change.
    heldLoads_ = sceneLoads_;
    heldOver_ = object != nullptr;
}

const GameObject* Engine::held() const {
    if (heldId_ < 0 || heldLoads_ != sceneLoads_ || !scene_) return nullptr;
    const auto& objects = scene_->objects();
    if (heldId_ >= static_cast<int>(objects.size())) return nullptr;
    const GameObject* o = objects[static_cast<std::size_t>(heldId_)].get();
    return o->activeInHierarchy() ? o : nullptr;
}

void Engine::TypeText(const std::string& text, InputField* field) {
    input_.push_back({PendingInput::Kind::Text, -1, text, field});
}

void Engine::Backspace() { input_.push_back({PendingInput::Kind::Backspace, -1, {}, nullptr}); }

void Engine::PressConfirm() { input_.push_back({PendingInput::Kind::Confirm, -1, {}, nullptr}); }

void Engine::ApplyInput() {
    // Comes before the early return, so that Back lasts one step even when no other input arrives.
    backThisFrame_ = std::exchange(pendingBack_, false);
    if (input_.empty()) return;
    // Input that arrives while this frame's is handled waits for the next frame; the two
    // buffers keep their room, so a tap allocates nothing.
    applying_.swap(input_);
    input_.clear();
    for (auto& e : applying_) {
        if (!scene_) break;
        switch (e.kind) {
            case PendingInput::Kind::Tap: {
                const auto& objects = scene_->objects();
                if (e.objectId < 0 || e.objectId >= static_cast<int>(objects.size())) break;
                GameObject& target = *objects[static_cast<std::size_t>(e.objectId)];
                if (!target.activeInHierarchy()) break;
                if (auto* field = target.GetComponent<InputField>()) focus_ = field;
                if (auto* button = target.GetComponent<Button>(); button && button->AcceptsTap()) {
                    tapTarget_ = &target;
                    button->Invoke();
                    tapTarget_ = nullptr;
                }
                break;
            }
            case PendingInput::Kind::Text: {
                InputField* field = e.field ? e.field : focus_;
                if (!field) break;
                // Text sent to a given field replaces its content; text for the focused field is
                // added at the end.
                SetFieldText(*field, e.field ? utf8::Repaired(e.text) : field->text + utf8::Repaired(e.text));
                break;
            }
            case PendingInput::Kind::Confirm: {
                GameObject* target = scene_->confirmTarget();
                if (focus_ || !target) break;
                auto* button = target->GetComponent<Button>();
                if (!button || !button->AcceptsTap() || !ReachablePoint(LayOut(*scene_), *target)) break;
                // The key stands for a person's tap on its target, journal and all.
                tapTarget_ = target;
                button->Invoke();
                tapTarget_ = nullptr;
                break;
            }
            case PendingInput::Kind::Backspace: {
                if (!focus_ || focus_->text.empty()) break;
                auto& t = focus_->text;
                // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a whole character
                // goes: for "aé", bytes 61 C3 A9, cut moves from 2 to 1 and "a" is left.
                std::size_t cut = t.size() - 1;
                while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
                t.erase(cut);
                break;
            }
        }
        if (pendingLoad_) break;  // a tap that leaves the scene ends its input
    }
    applying_.clear();
}

void Engine::SetFieldText(InputField& field, std::string text) {
    // The limit counts characters, not bytes: with maxLength 12, 12 characters pass untouched and
    // 13 are cut to 12 with a notice.
    if (utf8::CountCharacters(text) <= field.maxLength) {
        field.text = std::move(text);
        return;
    }
    field.text = utf8::FirstCharacters(text, field.maxLength);
    const std::string notice = "Text cut to " + std::to_string(field.maxLength) + " characters";
    log_.Info(notice + " in " + field.gameObject().name);
    if (field.cutNotice)
        field.cutNotice->text =
            words::Say("Text cut to {} characters", {words::Number(static_cast<long long>(field.maxLength))});
}

void Engine::RunFrame(double dt) {
    StepFrame(dt);
    if (catchUp_) RunCatchUp();
    if (onFrameEnd) onFrameEnd();
}

void Engine::RunCatchUp() {
    // Taken out first, so a CatchUp asked for during these frames stays for the next RunFrame
    // instead of being cleared with this one.
    const auto more = std::exchange(catchUp_, nullptr);
    const long loads = catchUpLoads_;
    const double dt = 1.0 / std::max(targetFrameRate_, 1);
    catchingUp_ = true;
    while (!quit_ && sceneLoads_ == loads && more()) StepFrame(dt);
    catchingUp_ = false;
    // A load asked for between the unseen frames belongs to them.
    if (pendingLoad_ && !quit_) SwapScene(*std::exchange(pendingLoad_, std::nullopt));
}

void Engine::StepFrame(double dt) {
    time_ += dt;
    ++frames_;
    // What changed since the passing over is this frame's to notice, at its own time.
    const bool changedSince = !input_.empty() || pendingBack_ || !mainThread_.empty() || (scene_ && scene_->Changed());
    // With the clock at 10 and three frames of 0.5 passed over, this step runs at 12: noticeTime_
    // is 10.5 if nothing changed since, else 12. The queue is looked at above because RunPending
    // is about to work through it.
    noticeTime_ = changedSince ? time_ : firstPassedOver_.value_or(time_);
    firstPassedOver_.reset();
    mainThread_.RunPending();
    if (scene_) {
        if (scene_->ResumeAwaits()) noticeTime_ = time_;
        scene_->StartPending();
        contacts_.Step(*scene_);
        ApplyInput();
        scene_->UpdateAll();
        scene_->ResumeRoutines();
    }
    if (pendingLoad_ && !quit_) {
        // Moved into a local because SwapScene, through UnloadActiveScene, resets pendingLoad_
        // while it still needs the name.
        const std::string name = *std::exchange(pendingLoad_, std::nullopt);
        SwapScene(name);
    }
}

bool Engine::NextFrameIdle() {
    // backThisFrame_ rules out skipping because only a real step clears it.
    return frameSkipping_ && !onFrameEnd && !catchUp_ && scene_ && !quit_ && !pendingLoad_ && !pendingBack_ &&
           !backThisFrame_ &&
           input_.empty() && mainThread_.empty() && scene_->Idle();
}

long Engine::SkipIdleFrames(double dt, long limit) {
    if (limit <= 0 || !NextFrameIdle()) return 0;
    const std::optional<double> deadline = scene_->NextRoutineDeadline();
    if (!deadline) return 0;
    // The clock adds each frame's length in turn, as running the frames would; in locals,
    // so that the loop is the additions and nothing else.
    double time = time_;
    long skipped = 0;
    while (skipped < limit) {
        const double next = time + dt;
        // The frame that reaches the deadline has to run for real. From 10, with frames of 0.5 and
        // a deadline of 11.2, 10.5 and 11 are passed over and 11.5 is left to RunFrame.
        if (RoutineRunner::DeadlineReached(*deadline, next)) break;
        time = next;
        ++skipped;
    }
    if (skipped > 0 && !firstPassedOver_) firstPassedOver_ = time_ + dt;
    time_ = time;
    frames_ += skipped;
    return skipped;
}

void Engine::Quit() {
    if (quit_) return;
    // Set before the handlers run, so one that calls Quit again returns at once. The store is
    // saved after them, to include what they wrote to it.
    quit_ = true;
    if (scene_) scene_->QuitAll();
    store_->Save();
}

void Engine::EnterBackground() {
    store_->Save();
    for (const auto& keep : onBackground) keep();
}

void Engine::RecordPlay(const AudioSource& source) {
    if (catchingUp_) return;  // nobody saw or heard those frames
    const std::string& label = source.label.empty() ? source.clip : source.label;
    auto known = std::find(playLabels_.begin(), playLabels_.end(), label);
    // plays_ points at these labels. Adding at a deque's end leaves its elements where they are,
    // and none is ever removed, so the pointers hold.
    if (known == playLabels_.end()) known = playLabels_.insert(playLabels_.end(), label);
    plays_.push_back(&*known);
    if (audioOutput_ && soundOn_) audioOutput_->Play(source);
}

void Engine::RecordStop(const AudioSource& source) {
    if (audioOutput_) audioOutput_->Stop(source);
}

void Engine::RecordRelease(const AudioSource& source) {
    if (audioOutput_) audioOutput_->Release(source);
}

std::vector<std::string> Engine::TakePlays() {
    std::vector<std::string> taken;
    taken.reserve(plays_.size());
    for (const std::string* label : plays_) taken.push_back(*label);
    plays_.clear();
    return taken;
}

// Each generator is handed the same rigged_ and, once SeedRandom was called, the same starting
// seed rather than a continuing one.
Random Engine::MakeRandom() { return seed_ ? Random(&rigged_, *seed_) : Random(&rigged_); }

}  // namespace engine
