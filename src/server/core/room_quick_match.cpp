// Quick match: the queues of players waiting for a room of 2 or 4, and the rooms formed from them.
#include "room_service.h"

#include "fairdice/fair_dice.h"
#include "room_code.h"
#include "room_request.h"

namespace ludo::service {
namespace {

using nlohmann::json;

// Groups formed by one call at most: a burst of joins is seated by the joins themselves.
constexpr int kGroupsPerCall = 1'000;
// A seated ticket whose room is not stored yet is being formed by some server, for this long.
constexpr std::int64_t kFormingMillis = 60'000;

json NotQueued() { return json{{"queued", false}, {"players", nullptr}, {"deadline", nullptr}, {"room", nullptr}}; }

}  // namespace

Result<json> RoomService::QuickJoin(const Principal& who, std::string_view body) {
    if (auto player = RoomPlayerOf(who); !player) return player.error();
    auto fields = RoomRequestBody(body, settings_.maxBodyBytes);
    if (!fields) return fields.error();
    const auto players = fields->value("players", json());
    if (!players.is_number_integer() || (players.get<std::int64_t>() != 2 && players.get<std::int64_t>() != 4))
        return MakeError(ErrorCode::InvalidArgument, "\"players\" must be 2 or 4 for a quick match");
    std::int64_t waitMillis = settings_.quickMatchMillis;
    if (const auto wait = fields->value("wait", json()); !wait.is_null()) {
        const auto most = settings_.maxQuickMatchMillis / 1000;
        if (!wait.is_number_integer() || wait.get<std::int64_t>() < 0 || wait.get<std::int64_t>() > most)
            return MakeError(ErrorCode::InvalidArgument,
                             "\"wait\" must be a whole number of seconds, 0 to " + std::to_string(most));
        waitMillis = wait.get<std::int64_t>() * 1000;
    }
    auto user = accounts_.CurrentUser(who);
    if (!user) return user.error();
    auto held = storage_.FindQuickTicket(who.userId);
    if (!held) return held.error();
    const auto count = players.get<std::int64_t>();
    // Asking again keeps the caller's place in the queue, and a seat in a match under way.
    bool keep = *held && (*held)->roomCode.empty() && (*held)->players == count;
    if (*held && !(*held)->roomCode.empty()) {
        auto room = Load((*held)->roomCode);
        if (room && !(*room)->match.ended()) return QuickAnswer(who, *held);
    }
    if (!keep) {
        const auto nowMillis = clock_.NowMillis();
        const QuickTicket ticket{who.userId, user->displayName, count, nowMillis, nowMillis + waitMillis, "", -1};
        if (auto queued = storage_.QueueQuickTicket(ticket); !queued) return queued.error();
        WakeTimerBy(ticket.deadlineMillis);
    }
    FormQuickRooms(count);
    return QuickState(who);
}

Result<json> RoomService::QuickLeave(const Principal& who) {
    if (auto player = RoomPlayerOf(who); !player) return player.error();
    if (auto left = storage_.LeaveQuickQueue(who.userId); !left) return left.error();
    // Seated already: the seat stays, and the answer says where.
    return QuickState(who);
}

Result<json> RoomService::QuickState(const Principal& who) {
    if (auto player = RoomPlayerOf(who); !player) return player.error();
    auto held = storage_.FindQuickTicket(who.userId);
    if (!held) return held.error();
    // The look forms a room whose wait is over itself, should the server whose timer knew of it
    // have gone.
    if (*held && (*held)->roomCode.empty() && (*held)->deadlineMillis <= clock_.NowMillis()) {
        FormQuickRooms((*held)->players);
        held = storage_.FindQuickTicket(who.userId);
        if (!held) return held.error();
    }
    return QuickAnswer(who, *held);
}

Result<json> RoomService::QuickAnswer(const Principal& who, const std::optional<QuickTicket>& ticket) {
    if (!ticket) return NotQueued();
    json answer{{"queued", ticket->roomCode.empty()}, {"players", ticket->players},
                {"deadline", ticket->deadlineMillis}, {"room", nullptr}};
    if (ticket->roomCode.empty()) return answer;
    // Read without counting a miss: the code is the server's own, not the caller's guess.
    auto room = Load(ticket->roomCode);
    if (room) {
        answer["room"] = RoomJson(**room, who.userId);
        return answer;
    }
    if (room.error().code != ErrorCode::RoomNotFound) return room.error();
    if (clock_.NowMillis() < ticket->deadlineMillis + kFormingMillis) {
        answer["queued"] = true;  // another server is storing the room
        return answer;
    }
    return NotQueued();  // the room has expired since
}

void RoomService::FormQuickRooms(std::int64_t players) {
    for (int formed = 0; formed < kGroupsPerCall; ++formed) {
        const auto code = NewRoomCode();
        auto group = storage_.TakeQuickGroup(players, clock_.NowMillis(), code);
        if (!group || group->empty()) return;
        if (auto made = CreateQuickRoom(*group, code); made) PlayComputerTurns(*made);
    }
}

Result<std::string> RoomService::CreateQuickRoom(const std::vector<QuickTicket>& group, const std::string& code) {
    const auto nowMillis = clock_.NowMillis();
    const auto now = nowMillis / 1000;
    const auto players = group.front().players;
    const auto seed = fairdice::DrawSeed();
    Loaded loaded{RoomRecord{code, players, group.front().userId, fairdice::ToHex(seed), now, 0, nowMillis,
                             RoomPhase::Playing},
                  RoomMatch(), {}, 0};
    std::vector<json> events{{{"type", "created"}, {"players", players}, {"host", group.front().userId},
                              {"commitment", fairdice::Commitment(seed)}, {"at", now}}};
    for (std::int64_t seat = 0; seat < players; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        if (i < group.size())
            events.push_back({{"type", "joined"}, {"seat", seat}, {"userId", group[i].userId},
                              {"displayName", group[i].displayName}, {"at", now}});
        else
            events.push_back({{"type", "joined"}, {"seat", seat}, {"computer", true}, {"at", now}});
    }
    events.push_back({{"type", "started"}, {"at", now}});
    std::vector<std::string> texts;
    for (auto& e : events) {
        if (auto ok = loaded.match.Apply(e); !ok) return ok.error();
        texts.push_back(e.dump());
    }
    loaded.record.events = loaded.match.events();
    auto inserted = storage_.InsertRoom(loaded.record, texts);
    if (!inserted) return inserted.error();
    // TakeQuickGroup checked the code was free; only a room created in the moment since takes it.
    if (!*inserted) return MakeError(ErrorCode::StorageFailure, "the quick room's code was taken meanwhile");
    WakeTimerBy(nowMillis + settings_.turnMillis);
    return code;
}

}  // namespace ludo::service
