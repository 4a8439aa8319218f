/*
 * Builds the game's long-lived parts in dependency order and takes them down in an order of its
 * own. The constructor makes the engine first, then the online client, the room session, the ads
 * and the match journal, and puts plain pointers to them in services_, with which the scenes are
 * registered. App keeps the ownership, so those pointers hold only while it lives. Work finished
 * by the online side comes back through the engine's main-thread queue.
 */
#include "app.h"

#include "platform/files/atomic_file.h"
#include "platform/online_client/make_online_client.h"
#include "scenes/house_ad_clip.h"
#include "scenes/player_preferences.h"

namespace app {

namespace {

engine::Log::Level LevelOf(online_client::LogLevel level) {
    switch (level) {
        case online_client::LogLevel::Info: return engine::Log::Level::Info;
        case online_client::LogLevel::Warning: return engine::Log::Level::Warning;
        case online_client::LogLevel::Error: return engine::Log::Level::Error;
    }
    // Reached only by a value outside the three levels named; with no default case, a compiler
    // that checks enum switches can report a level added later.
    return engine::Log::Level::Info;
}

// A crash during a write leaves its temporary file behind, which nothing else would remove.
void RemoveWhatCrashesLeft(engine::Engine& engine, const std::vector<std::filesystem::path>& files) {
    std::size_t removed = 0;
    for (const auto& file : files) removed += files::RemoveStaleTemporaryFiles(file);
    if (removed > 0)
        engine.log().Info("Removed " + std::to_string(removed) + " temporary file(s) that unfinished writes left in " +
                          engine.settings().dataDir.string());
}

}  // namespace

App::App(const AppSettings& settings) : engine_(std::make_unique<engine::Engine>(settings.engine)) {
    // The callbacks below capture this reference to the object engine_ owns, so they outlast the
    // constructor but not engine_.
    auto& engine = *engine_;
    const auto prefs = scenes::PlayerPreferences::Load(engine);
    engine.SetSoundOn(prefs.soundOn);
    prefs.ChooseWords();
    online_client::ClientSettings online;
    online.databaseUrl = settings.databaseUrl;
    online.dataDirectory = engine.settings().dataDir;
    // Completions reach the main thread at the start of the next frame.
    online.dispatch = [&engine](std::function<void()> work) { engine.mainThread().Post(std::move(work)); };
    online.log = [&engine](online_client::LogLevel level, const std::string& text) {
        engine.log().Write(LevelOf(level), text);
    };
    // If making the client throws, ~App does not run, as construction is unfinished; engine_ is
    // then released by its own unique_ptr.
    online_ = std::make_unique<online_client::FaultInjectingClient>(online_client::MakeOnlineClient(online),
                                                                   online.dispatch);
    services_.onlineClient = online_.get();
    // Any value but "embedded" is taken as a server's address. With "embedded", roomClient_ stays
    // null, and the room session is given that null.
    if (settings.databaseUrl != "embedded")
        roomClient_ = std::make_unique<online_client::RoomClient>(settings.databaseUrl, *online_, online.dispatch);
    rooms_ = std::make_unique<online::RoomSession>(roomClient_.get(), *online_);
    rooms_->SetClock([&engine] { return engine.time(); });
    services_.rooms = rooms_.get();
    rooms_->clock = [&engine] { return engine.time(); };
    rooms_->onKeep = [&engine](const std::optional<std::pair<std::string, int>>& kept) {
        // Loaded afresh, because saving the constructor's copy would write back settings that have
        // changed since. An empty `kept` clears the room, and an unchanged room costs no write.
        auto prefs = scenes::PlayerPreferences::Load(engine);
        std::optional<scenes::PlayerPreferences::KeptRoom> room;
        if (kept) room = scenes::PlayerPreferences::KeptRoom{kept->first, kept->second};
        if (prefs.room == room) return;
        prefs.room = room;
        prefs.Save(engine);
    };
    services_.adGameId = settings.adGameId;
    services_.adPlacement = settings.adPlacement;
    services_.currentUserId = [client = online_.get()]() -> std::optional<std::string> {
        if (auto user = client->CurrentUser()) return user->id;
        return std::nullopt;
    };
    ads_ = std::make_unique<ads::HouseAds>(
        engine, ads::HouseAdSettings{settings.adPlacement, static_cast<double>(settings.adSeconds)},
        scenes::AuthorHouseAdClip);
    services_.ads = ads_.get();
    const auto& dataDir = engine.settings().dataDir;
    const auto journalFile = dataDir / "match-journal.txt";
    RemoveWhatCrashesLeft(engine, {engine.store().file(), journalFile, scenes::PlayerPreferences::FileIn(dataDir),
                                   online_client::SessionFileIn(dataDir)});
    journal_ = std::make_unique<match::MatchJournal>(journalFile, engine.log());
    services_.journal = journal_.get();
    // The engine keeps this raw pointer. It stays good because the destructor's body resets the
    // engine, while journal_ goes only after that body.
    engine.onBackground.push_back([journal = journal_.get()] { journal->Sync(); });
    authoring::RegisterScenes(engine, services_);
}

App::~App() {
    // Scenes refer to the client, and the client's worker posts to the engine: the scene
    // goes first, then the client (letting its queued writes finish), then the engine.
    engine_->UnloadActiveScene();
    // The room session points at both clients, and the room client was built on online_, so they
    // go in this order.
    ads_.reset();
    rooms_.reset();
    roomClient_.reset();
    online_.reset();
    engine_.reset();
}

void App::Begin() { engine_->LoadSceneNow(authoring::kStartScene); }

}  // namespace app
