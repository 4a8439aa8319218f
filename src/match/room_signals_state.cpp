/*
 * Writes the room's passing signals into a JSON object: the turn clock, the notices, the reactions
 * on show and the muted colours. Time is read once, so the values that depend on it describe the
 * same moment.
 */
#include <nlohmann/json.hpp>

#include "game_manager.h"
#include "online/reaction_words.h"
#include "words/language.h"

namespace match {

void GameManager::WriteRoomSignals(nlohmann::json& out) const {
    const double now = engine().time();
    const auto left = rooms->turnClock().SecondsLeft(now);
    // Null means that no time is given, which a reader can tell from 0 seconds left.
    out["turnSecondsLeft"] = left ? nlohmann::json(*left) : nlohmann::json(nullptr);
    const auto playedFor = rooms->notices.PlayedFor(now);
    out["playedForNotice"] = playedFor ? online::PlayedForText(*playedFor) : std::string();
    out["stillThereAsked"] = rooms->notices.askStillThere();
    auto shown = nlohmann::json::object();
    auto muted = nlohmann::json::array();
    const auto& seats = rooms->room().seats;
    // The notices know a seat by its index, the output by its colour.
    for (std::size_t i = 0; i < seats.size(); ++i) {
        if (const auto r = rooms->notices.ReactionOf(static_cast<int>(i), now)) shown[seats[i].colour] = *r;
        if (rooms->notices.muted(static_cast<int>(i))) muted.push_back(seats[i].colour);
    }
    out["reactionsShown"] = std::move(shown);
    out["mutedColours"] = std::move(muted);
}

}  // namespace match
