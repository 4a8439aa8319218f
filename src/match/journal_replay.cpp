#include "game_manager.h"

namespace match {

namespace {
// How long a replay may wait, in frames, for a tap's button or for the match to settle;
// well beyond the longest chain of the computer's turns.
constexpr long kReplaySlackFrames = 30 * 120;
}  // namespace

void GameManager::StartJournal() {
    if (!journal) return;
    auto resumed = journal->Begin(mode(), computerStrength_, moveOnlyToken_);
    if (!resumed) return;
    // The match goes on as it was played, whatever the settings say now.
    computerStrength_ = resumed->computer;
    moveOnlyToken_ = resumed->moveOnlyToken;
    Replay replay;
    std::vector<int> rolls;
    for (const auto& e : resumed->entries) {
        if (e.kind == JournalEntry::Kind::Roll) rolls.push_back(e.value);
        else replay.taps.push_back(e);
        replay.lastFrame = e.frame;
    }
    replay.rolls = rolls.size();
    replay_ = std::move(replay);
    engine().rigged().PutFirst(rolls);
    engine().CatchUp([this] { return ReplayStep(); });
}

void GameManager::JournalTap() {
    if (!journal || room_) return;
    if (const auto* target = engine().tapTarget())
        journal->Record({JournalEntry::Kind::Tap, engine().sceneFrame(), 0, target->name});
}

void GameManager::JournalRoll() {
    if (!journal || room_) return;
    if (replay_) ++replay_->rollsDrawn;
    journal->Record({JournalEntry::Kind::Roll, engine().sceneFrame(), selectDiceNumAnimation, {}});
}

bool GameManager::ReplayStep() {
    auto& r = *replay_;
    if (journal->diverged()) return AbandonReplay("an input went otherwise than its entry");
    const long upcoming = engine().sceneFrame() + 1;
    if (upcoming > r.lastFrame + kReplaySlackFrames)
        return AbandonReplay(r.nextTap < r.taps.size() ? "\"" + r.taps[r.nextTap].name + "\" never takes its tap"
                                                       : "the match never settles");
    bool handed = false;
    // A person's taps are taken at their frame, or as soon after as their button takes taps.
    while (r.nextTap < r.taps.size() && r.taps[r.nextTap].frame <= upcoming) {
        const auto& tap = r.taps[r.nextTap];
        auto* object = engine().Find(tap.name);
        auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
        if (!button) return AbandonReplay("the match has no button \"" + tap.name + "\"");
        if (!button->AcceptsTap()) break;
        engine().Tap(*object);
        ++r.nextTap;
        handed = true;
    }
    if (handed || r.nextTap < r.taps.size() || !Settled()) return true;
    engine().log().Info("The match goes on from its journal: " + std::to_string(r.taps.size()) + " taps and " +
                        std::to_string(r.rolls) + " rolls replayed");
    replay_.reset();
    return false;
}

bool GameManager::Settled() const {
    for (const char* name :
         {"diceRolling", "PlayerNotInitialized", "diceButton", "ComputerPicks", "GameCompletedRoutine"})
        if (scene().IsRoutineRunning(name)) return false;
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k)
            if (scene().IsRoutineRunning(RoutineName(c, k))) return false;
    return true;
}

bool GameManager::AbandonReplay(const std::string& why) {
    auto& r = *replay_;
    engine().rigged().DropFirst(r.rolls > r.rollsDrawn ? r.rolls - r.rollsDrawn : 0);
    journal->SetAside("it cannot be replayed: " + why);
    replay_.reset();
    engine().LoadScene("Ludo");  // a new match in the same mode
    return false;
}

}  // namespace match
