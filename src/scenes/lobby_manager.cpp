/*
 * Runs the lobby by reading the room session anew each frame, so the seats, the code and the start
 * button follow the room whoever changed it. Button presses send one request at a time: asking_ is
 * raised before the request and lowered by its answer, and presses in between are dropped. A
 * player in the quick-match queue is looked up again and again until seated or refused. Once the
 * session says the match has started, the match scene loads.
 */
#include "lobby_manager.h"

#include <nlohmann/json.hpp>

#include "main_menu_manager.h"
#include "online/room_session.h"
#include "sound_manager.h"
#include "words/language.h"

namespace scenes {

namespace {
constexpr double kQuickLookSeconds = 1.0;

// Keeps the first letter and lowers the rest: "RED" gives "Red". An empty name stays empty.
std::string Capitalised(const std::string& colour) {
    std::string out = colour.substr(0, 1);
    for (std::size_t i = 1; i < colour.size(); ++i) out += static_cast<char>(std::tolower(colour[i]));
    return out;
}
}  // namespace

void LobbyManager::Update() {
    if (engine().BackPressed()) {
        if (queued_) rooms_.QuickLeave();  // leaving the lobby leaves the queue
        queued_ = false;
        rooms_.Leave();
        engine().LoadScene("MainScene");
        return;
    }
    ShowRoom();
    // The second counts from the last answer, not the last request: an answer at 5.3 s allows the
    // next look at 6.3 s, and two looks never overlap.
    if (queued_ && !asking_ && engine().time() - lastLook_ >= kQuickLookSeconds) LookForSeat();
    if (rooms_.inRoom() && rooms_.started()) {
        // Set before the load, because the match reads the player count from here.
        MainMenuManager::howManyPlayers = rooms_.room().players;
        engine().LoadScene("Ludo");
    }
}

void LobbyManager::ShowRoom() {
    const bool inRoom = rooms_.inRoom();
    choosePanel->SetActive(!inRoom);
    roomCodeText->gameObject().SetActive(inRoom);
    // Hides every seat line first; the loop shows again just those the room has, two in a room for
    // two.
    for (auto* seat : seatTexts) seat->gameObject().SetActive(false);
    startButton->gameObject().SetActive(inRoom && rooms_.isHost());
    if (!inRoom) return;
    const auto& room = rooms_.room();
    roomCodeText->text = words::Say("Room code: {}", {room.code});
    // One free seat is enough to turn this false and keep the host from starting.
    bool full = true;
    const auto mine = rooms_.mySeat();
    for (std::size_t i = 0; i < room.seats.size() && i < seatTexts.size(); ++i) {
        const auto& seat = room.seats[i];
        full = full && seat.taken();
        std::string who = !seat.taken()                 ? words::Say("waiting...")
                          : seat.displayName.empty() ? words::Say("a player")
                                                     : seat.displayName;
        if (mine && *mine == static_cast<int>(i)) who = words::Say("{} (you)", {who});
        engine::FitText(*seatTexts[i], words::Say("{}: {}", {words::Say(Capitalised(seat.colour)), who}));
        seatTexts[i]->gameObject().SetActive(true);
    }
    startButton->interactable = full && !asking_;
    // Written each frame while the problem lasts, so it replaces whatever an answer put there.
    if (!rooms_.problem().empty()) statusText->text = words::Say("The room cannot be followed: {}", {rooms_.problem()});
}

void LobbyManager::Ask(const char* what) {
    asking_ = true;
    statusText->text = words::Say(what);
}

void LobbyManager::CreateRoom(int players) {
    if (asking_) return;
    SoundManager::Play(SoundManager::buttonAudioSource);
    Ask("Creating a room...");
    scene().Await(rooms_.Create(players), [this](const auto& created) {
        asking_ = false;
        statusText->text = created.failed()
                               ? words::Say("No room was created: {}", {created.errorMessage()})
                               : words::Say("Tell your friends the code; the host starts when every seat is taken.");
    });
}

// Serves both the join and the later looks. The result is read only when the request did not fail,
// and the error text lives just as long as the call it is passed to.
template <class Answer>
void LobbyManager::AwaitQuick(const Answer& pending) {
    scene().Await(pending, [this](const auto& answer) {
        const std::string error = answer.failed() ? answer.errorMessage() : std::string();
        TakeQuickAnswer(answer.failed() ? &error : nullptr, !answer.failed() && answer.result().has_value());
    });
}

void LobbyManager::PlayWithAnyone(int players) {
    if (asking_) return;
    SoundManager::Play(SoundManager::buttonAudioSource);
    Ask("Looking for players...");
    AwaitQuick(rooms_.QuickJoin(players));
}

// Raises asking_ without Ask, so the waiting message stays on screen during each look.
void LobbyManager::LookForSeat() {
    asking_ = true;
    AwaitQuick(rooms_.QuickState());
}

void LobbyManager::TakeQuickAnswer(const std::string* error, bool seated) {
    asking_ = false;
    lastLook_ = engine().time();
    if (error) {
        queued_ = false;
        statusText->text = words::Say("No match was found: {}", {*error});
        return;
    }
    // A join answered without a seat is what starts the repeated looks; a seat ends them.
    queued_ = !seated;
    statusText->text = queued_ ? words::Say("Waiting for players; the computer takes the empty seats soon.")
                               : words::Say("The match is on.");
}

void LobbyManager::JoinRoom() {
    if (asking_) return;
    SoundManager::Play(SoundManager::buttonAudioSource);
    // Checked before Ask, so an empty code sends nothing and leaves the buttons usable.
    if (codeField->text.empty()) {
        statusText->text = words::Say("Type the room's code first.");
        return;
    }
    Ask("Joining the room...");
    scene().Await(rooms_.Join(codeField->text), [this](const auto& joined) {
        asking_ = false;
        statusText->text = joined.failed() ? words::Say("The room cannot be joined: {}", {joined.errorMessage()})
                                           : words::Say("Waiting for the host to start the match.");
    });
}

void LobbyManager::StartMatch() {
    if (asking_ || !rooms_.inRoom()) return;
    SoundManager::Play(SoundManager::buttonAudioSource);
    Ask("Starting the match...");
    scene().Await(rooms_.Start(), [this](const auto& started) {
        asking_ = false;
        // Success writes nothing: Update loads the match when the session reports the start, on
        // the host's screen as on the others.
        if (started.failed()) statusText->text = words::Say("The match cannot start: {}", {started.errorMessage()});
    });
}

void LobbyManager::WriteState(nlohmann::json& out) const {
    out["room"] = rooms_.inRoom() ? rooms_.room().code : std::string();
    // -1 stands for no seat.
    out["seat"] = rooms_.mySeat() ? *rooms_.mySeat() : -1;
    out["host"] = rooms_.isHost();
    out["started"] = rooms_.started();
    out["statusText"] = statusText->text;
    out["queued"] = queued_;
}

}  // namespace scenes
