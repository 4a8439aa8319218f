#pragma once

#include <memory>
#include <optional>
#include <string>


#include "dispatch_gate.h"
#include "online_client.h"
#include "retry_backoff.h"
#include "room.h"
#include "serial_worker.h"

namespace online_client {

// What a seat asks the referee for.
struct Intent {
    int seat = 0;
    int token = 0;  // 0: a roll; 1 to 4: the move of that token
    std::string reaction;  // when set, a reaction instead of a step
};

// The rooms of online matches on ludo-server. Called on the main thread only; every operation
// returns at once and its outcome reaches the main thread through the dispatcher, as the
// account client's do. The signed-in user's ID token comes from the account client.
// Waiting for events runs on a thread of its own, so intents never queue behind it.
class RoomClient {
public:
    // A busy server's refusals are sent again after `pause` (by default on the system clock,
    // cut short when the client goes).
    RoomClient(const std::string& baseUrl, OnlineClient& accounts, Dispatcher dispatch, Pause pause = {});
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    PendingPtr<Room> Create(int players);
    PendingPtr<Room> Join(const std::string& code);
    PendingPtr<Room> Start(const std::string& code);
    PendingPtr<Room> Get(const std::string& code);
    // Quick match: joins the queue of rooms of `players`, looks where the caller stands, or leaves
    // the queue. Each answers the room once the caller is seated in one, none while they wait
    // (or once they have left); joining and looking fail with RoomNotFound when the caller is in
    // no queue (they left from another device, say).
    PendingPtr<std::optional<Room>> QuickJoin(int players);
    PendingPtr<std::optional<Room>> QuickState();
    PendingPtr<std::optional<Room>> QuickLeave();
    // The index of the event the intent produced.
    PendingPtr<std::int64_t> Send(const std::string& code, Intent intent);
    // The events past `after`, at once when there are some, else when the next one happens or
    // the server's wait runs out (then with none). `delaySeconds` first: a retry's pause.
    PendingPtr<EventBatch> Events(const std::string& code, std::int64_t after, int delaySeconds = 0);
    // Cuts the wait for events under way short (it fails), so that the wait for another
    // room's need not queue behind it.
    void CancelWait();

    // Operations whose outcome has not reached the main thread, waiting for events apart: the
    // scripted mode holds its clock while they run.
    int inFlight() const { return *inFlight_; }

private:
    struct Channel;
    template <class T, class Call>
    PendingPtr<T> Authorised(const std::shared_ptr<Channel>& channel, Call call, bool tracked);

    OnlineClient& accounts_;
    std::shared_ptr<DispatchGate> gate_;
    Dispatcher dispatch_;  // through the gate
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Shared with their jobs: a call that outlasts the quit is left running with its channel.
    std::shared_ptr<Channel> calls_;
    std::shared_ptr<Channel> events_;
};

// A room code as a person may type it: blanks around it dropped, letters in capitals. Empty
// when what is left is not 1 to 16 letters and digits (it never reaches a URL then).
std::string NormalisedRoomCode(const std::string& typed);

}  // namespace online_client
