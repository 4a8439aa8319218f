#include "game_manager.h"
#include "online/dice_check.h"
#include "online/refusal_text.h"
#include "words/language.h"

namespace match {

using online_client::RoomEvent;

namespace {
// A match that differs from the log again right after being rebuilt from it cannot follow it.
constexpr int kMostRebuilds = 2;
// A match this many events behind the log (the device was busy, or the others play faster
// than its walks show) plays them unseen until it is a few steps behind.
constexpr std::size_t kFarBehind = 16;
constexpr std::size_t kNearlyThere = 2;
}  // namespace

void GameManager::StartRoom() {
    room_ = RoomPlay{};
    room_->generation = rooms->generation();
    // Events already in the log (a player back in the room, a rebuild) are played at once,
    // unseen and unheard, to where the match stands.
    if (rooms->events().size() > 0) engine().CatchUp([this] { return PlayRoomEvents(); });
}

void GameManager::FollowRoom() {
    PlayRoomEvents();
    if (!room_ || room_->stopped || engine().catchingUp()) return;
    if (rooms->events().size() - room_->played > kFarBehind)
        engine().CatchUp([this] { return PlayRoomEvents() && rooms->events().size() - room_->played > kNearlyThere; });
}

void GameManager::SendIntent(int token) {
    const auto seat = rooms->mySeat();
    if (!seat) {
        onlineStatusText->text = words::Say("You have no seat in this room");
        return;
    }
    scene().Await(rooms->Send({*seat, token, {}}), [this](const online_client::Pending<std::int64_t>& sent) {
        if (!sent.failed()) {
            onlineStatusText->text.clear();
            return;
        }
        engine().log().Warning("The server refused the tap (" + std::to_string(sent.errorCode()) +
                               "): " + sent.errorMessage());
        onlineStatusText->text = words::Say(online::RefusalText(sent.errorCode()));
    });
}

std::vector<int> GameManager::OfferedTokens(Colour c) const {
    std::vector<int> offered;
    for (int k = 1; k <= kTokensPerColour; ++k)
        if (of(c).tokens[static_cast<std::size_t>(k - 1)].border->activeInHierarchy()) offered.push_back(k);
    return offered;
}

bool GameManager::PlayRoomEvents() {
    const bool more = PlayReadyRoomEvents();
    if (room_ && !room_->stopped) {
        rooms->played = room_->played;
        rooms->caughtUp = !more && room_->played == rooms->events().size();
    }
    return more;
}

bool GameManager::PlayReadyRoomEvents() {
    if (!room_ || room_->stopped) return false;
    if (!rooms->inRoom() || rooms->generation() != room_->generation) {
        room_->stopped = true;  // the room was left: nothing more to follow
        return false;
    }
    const auto& events = rooms->events();
    for (;;) {
        if (room_->check) switch (CheckLastStep()) {
                case Step::Wait: return true;
                case Step::Diverged: return false;
                case Step::Played: break;
            }
        if (room_->played >= events.size()) break;
        switch (PlayRoomEvent(events[room_->played])) {
            case Step::Wait: return true;
            case Step::Diverged: return false;
            case Step::Played:
                // A rebuild reads the log again: what it plays again was said already.
                rooms->notices.Take(events[room_->played], rooms->room().seats, rooms->mySeat(), engine().time(),
                                    !engine().catchingUp());
                ++room_->played;
                break;
        }
        // One step of the match a frame: the next waits for this one's routines to begin.
        if (room_->check) return true;
    }
    return !Settled();
}

GameManager::Step GameManager::CheckLastStep() {
    const auto& last = *room_->check;
    const bool offering = scene().IsRoutineRunning("diceRolling") || scene().IsRoutineRunning("PlayerNotInitialized");
    // A roll that offers tokens is checked once they are offered, any other step once it has
    // run its course.
    if (last.type == "rolled" && !last.offered.empty() ? offering : !Settled()) return Step::Wait;
    if (const auto why = CheckAfter(last); !why.empty()) {
        Rebuild(why);
        return Step::Diverged;
    }
    room_->check.reset();
    return Step::Played;
}

GameManager::Step GameManager::PlayRoomEvent(const RoomEvent& e) {
    if (e.type != "rolled" && e.type != "moved" && e.type != "ended") return Step::Played;
    const auto colour = FromId(e.colour);
    if (e.type == "rolled") {
        if (!Settled()) return Step::Wait;
        if (!diceRollButton->interactable || !colour || playerTurn != colour) {
            Rebuild("the log rolls for " + e.colour + " where the match has " +
                    (playerTurn ? std::string(Id(*playerTurn)) : "none") + " to roll");
            return Step::Diverged;
        }
        // The referee's value is drawn as the `dice` command's would be.
        engine().rigged().PutFirst({e.value});
        room_->playingEvent = true;
        diceRollButton->Invoke();
        room_->playingEvent = false;
    } else if (e.type == "moved") {
        if (!colour) return Step::Diverged;
        auto* button = of(*colour).tokens[static_cast<std::size_t>(e.token - 1)].button;
        if (!button->interactable) {
            Rebuild("the log moves " + Label(*colour, e.token) + ", which the match does not offer");
            return Step::Diverged;
        }
        room_->playingEvent = true;
        button->Invoke();
        room_->playingEvent = false;
    } else {
        if (!Settled()) return Step::Wait;
        if (!MatchCompletedScreen->activeInHierarchy()) {
            Rebuild("the log ends the match where it goes on");
            return Step::Diverged;
        }
        EndRoomMatch(e);
        return Step::Played;
    }
    room_->check = e;
    return Step::Played;
}

std::string GameManager::CheckAfter(const RoomEvent& e) const {
    const auto colour = FromId(e.colour);
    if (!colour) return "the log names no colour";
    if (e.type == "rolled" && !e.offered.empty()) {
        if (OfferedTokens(*colour) != e.offered) return "the roll " + std::to_string(e.roll) + " offers other tokens";
        return {};
    }
    if (e.type == "moved" && steps(*colour, e.token) != e.steps)
        return Label(*colour, e.token) + " stands " + std::to_string(steps(*colour, e.token)) +
               " steps in, the log says " + std::to_string(e.steps);
    const bool over = MatchCompletedScreen->activeInHierarchy() || scene().IsRoutineRunning("GameCompletedRoutine");
    if (!over && !e.turn.empty() && (!playerTurn || Id(*playerTurn) != e.turn))
        return "the turn is " + (playerTurn ? std::string(Id(*playerTurn)) : "none") + "'s, the log gives it to " +
               e.turn;
    return {};
}

void GameManager::EndRoomMatch(const RoomEvent& ended) {
    std::vector<online::AnnouncedRoll> rolls;
    for (const auto& e : rooms->events())
        if (e.type == "rolled") rolls.push_back({e.roll, e.value});
    const auto check = online::CheckDice(ended.seed, rooms->room().commitment, rolls);
    room_->diceCheck = check.text;
    diceCheckText->text = check.text;
    if (!check.verified) engine().log().Warning("The room's dice do not check out: " + check.text);
}

void GameManager::Rebuild(const std::string& why) {
    room_->stopped = true;
    if (++rooms->rebuilds > kMostRebuilds) {
        engine().log().Error("The match cannot follow the room's log: " + why);
        onlineStatusText->text = words::Say("This match cannot follow the server: {}", {why});
        rooms->GiveUp(onlineStatusText->text);
        return;
    }
    engine().log().Warning("The match differs from the room's log (" + why + "); it is rebuilt from the log");
    // Read afresh: the copy held may be what went wrong.
    rooms->ReadAgain();
    engine().LoadScene("Ludo");
}

}  // namespace match
