/*
 * Carries room requests from the main thread to a worker thread and their outcomes back. A request
 * method builds its path and body, Authorised obtains an ID token and posts a job to a channel's
 * worker, Channel::Call sends it and pauses while the server is busy, and a decoder turns the
 * answer into a value that the dispatcher settles on the main thread. Two channels, each with its
 * own connection and worker, keep a long wait for events from holding up the other calls. Jobs
 * share ownership of their channel and their pending, so neither depends on the client still being
 * there.
 */
#include "room_client.h"

#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

#include "busy_retry.h"
#include "http_transport.h"
#include "reply_decoder.h"
#include "room_decoder.h"

namespace online_client {

using ludo::service::MakeError;

// One connection to the server and the thread that uses it.
struct RoomClient::Channel {
    Channel(const std::string& baseUrl, int readSeconds, Pause injected)
        : http(baseUrl, readSeconds), pause(std::move(injected)) {}

    // Blocks for the whole exchange, pauses included, so it belongs on the channel's worker. A
    // call that starts after Stop is refused before anything is sent.
    Result<std::string> Call(const std::string& method, const std::string& path, const std::string& body,
                             const std::string& idToken) {
        if (stopping) return MakeError(ErrorCode::Unavailable, "the game is quitting");
        std::string error;
        // A count rather than a flag, so that a cancel needs no reset: a call that began at 3
        // gives up its pauses once the count is 4, while the next call begins at 4 and goes on
        // normally.
        const auto cancelsBefore = cancels.load();
        const auto goOn = [this, cancelsBefore] { return !stopping && cancels == cancelsBefore; };
        // `goOn` is asked again after the pause because an injected pause knows nothing of Cancel
        // or Stop and may run its full length.
        const auto reply = SendWhileBusy(
            [&] { return http.Send(method, path, {{"Authorization", "Bearer " + idToken}}, body, error); },
            [&](std::chrono::milliseconds d) { return goOn() && (pause ? pause(d) : Wait(d, goOn)) && goOn(); });
        if (!reply) return MakeError(ErrorCode::Unavailable, "the server cannot be reached (" + error + ")");
        if (reply->status == 200 || reply->status == 201) return reply->body;
        return DecodeFailure(reply->status, reply->body);
    }

    // A pause that a quitting game cuts short: false when it was.
    bool Wait(std::chrono::milliseconds d) {
        return Wait(d, [this] { return !stopping; });
    }
    // The same, cut short too once `goOn` says no.
    template <class GoOn>
    bool Wait(std::chrono::milliseconds d, GoOn goOn) {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping and after each wake, so a stop that came earlier
        // ends the pause at once and a stray wake does not. wait_for answers whether the condition
        // held, hence the negation: true means the pause ran out.
        return !woken.wait_for(lock, d, [&] { return !goOn(); });
    }

    // Ends the request under way, or the pause before it is sent again; the connection opens
    // again for the next.
    void Cancel() {
        {
            // Raised under the mutex although it is atomic: otherwise the wake could fall between
            // a waiter's test and its sleep, be lost, and leave the pause to run in full.
            std::lock_guard lock(mutex);
            ++cancels;
        }
        woken.notify_all();
        http.Cancel();
    }

    // Unlike Cancel this is final: `stopping` is never cleared, so later calls on the channel are
    // refused too.
    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        woken.notify_all();
        http.Cancel();
    }

    HttpTransport http;
    Pause pause;  // empty: Wait
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> cancels{0};
    std::mutex mutex;
    std::condition_variable woken;
    SerialWorker worker;  // last: joined first
};

namespace {

// The server waits up to about 25 s before it answers a wait for events with none.
constexpr int kEventWaitSeconds = 40;
constexpr int kCallSeconds = 15;

// The code goes into the path unescaped, so pass what NormalisedRoomCode answered, not what was
// typed.
std::string RoomPath(const std::string& code) { return "/v1/rooms/" + code; }

// Runs the pending's watchers, so it must be called on the main thread. It moves the value out of
// `result`, which is spent afterwards.
template <class T>
void Settle(Pending<T>& pending, Result<T>& result) {
    if (result) pending.Complete(std::move(result.value()));
    else pending.Fail(static_cast<int>(result.error().code), result.error().message);
}

Result<Room> AsRoom(const Result<std::string>& reply) {
    if (!reply) return reply.error();
    return DecodeRoom(reply.value());
}

constexpr const char* kQuickPath = "/v1/rooms/quick";

// The room of a quick-match answer, none while the caller waits (or, `leaving`, has left); an
// error when the caller is neither seated nor waiting.
Result<std::optional<Room>> AsQuickRoom(const Result<std::string>& reply, bool leaving = false) {
    if (!reply) return reply.error();
    const auto answer = nlohmann::json::parse(reply.value(), nullptr, false);
    if (!answer.is_object() || !answer.contains("room"))
        return MakeError(ErrorCode::MalformedJson, "the server's quick-match answer is not understood");
    if (answer["room"].is_null()) {
        // Left from another device, say, or the room has gone: waiting on would wait for nothing.
        if (!leaving && answer.value("queued", false) != true)
            return MakeError(ErrorCode::RoomNotFound, "you are in no quick-match queue; join it again");
        return std::optional<Room>();
    }
    // DecodeRoom takes text, so the inner object is written out again before it is decoded.
    auto room = DecodeRoom(answer["room"].dump());
    if (!room) return room.error();
    return std::optional<Room>(std::move(room.value()));
}

// For input refused before any request: no token is asked for and inFlight_ is not raised. The
// failure still travels through the dispatcher, as other outcomes do.
template <class T>
PendingPtr<T> FailedAtOnce(const Dispatcher& dispatch, ErrorCode code, std::string message) {
    auto pending = std::make_shared<Pending<T>>();
    dispatch([pending, code, message = std::move(message)] { pending->Fail(static_cast<int>(code), message); });
    return pending;
}

}  // namespace

// " ab12\n" becomes "AB12"; "ab 12" gives an empty code, since blanks are dropped at the ends but
// refused inside.
std::string NormalisedRoomCode(const std::string& typed) {
    const auto first = typed.find_first_not_of(" \t\r\n");
    const auto last = typed.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::string code = typed.substr(first, last - first + 1);
    if (code.size() > 16) return {};
    for (char& c : code) {
        // The cast matters: a byte above 127 may be a negative char, for which isalnum is
        // undefined.
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return code;
}

// gate_ must stay declared before dispatch_, which is built from it. Both channels get a copy of
// `pause`, so an injected one may be called from two worker threads at once.
RoomClient::RoomClient(const std::string& baseUrl, OnlineClient& accounts, Dispatcher dispatch, Pause pause)
    : accounts_(accounts),
      gate_(std::make_shared<DispatchGate>(std::move(dispatch))),
      dispatch_(DispatchGate::Through(gate_)),
      calls_(std::make_shared<Channel>(baseUrl, kCallSeconds, pause)),
      events_(std::make_shared<Channel>(baseUrl, kEventWaitSeconds, pause)) {}

// Clearing alive_ comes first: token callbacks may still be held by the account client, and this
// shared flag is how they learn that the client has gone.
RoomClient::~RoomClient() {
    *alive_ = false;
    for (const auto& channel : {calls_, events_})
        channel->worker.Shutdown(std::chrono::milliseconds(0), [channel] { channel->Stop(); });
    gate_->Close();
}

// Asks the account client for a token, then runs `call` with it on the channel's thread.
template <class T, class Call>
PendingPtr<T> RoomClient::Authorised(const std::shared_ptr<Channel>& channel, Call call, bool tracked) {
    // `call` runs on the worker and may outlast the client, so it must capture by value and touch
    // no member of RoomClient; what it needs comes as the channel and the token.
    auto pending = std::make_shared<Pending<T>>();
    if (tracked) {
        ++*inFlight_;
        // Added before the caller can add a watcher of its own, so the count is already down when
        // the caller's watcher runs. The lambda shares the counter, not the client.
        pending->OnEnded([count = inFlight_](const Pending<T>&) { --*count; });
    }
    auto token = accounts_.IdToken();
    // Runs immediately when the token is already there. A failed token fails the request with the
    // same code and message, and nothing is posted to the worker.
    token->OnEnded([alive = alive_, channel, dispatch = dispatch_, pending,
                    call = std::move(call)](const Pending<std::string>& t) mutable {
        if (!*alive) return;
        if (t.failed()) {
            pending->Fail(t.errorCode(), t.errorMessage());
            return;
        }
        channel->worker.Post([channel, dispatch, pending, call = std::move(call), idToken = t.result()]() mutable {
            Result<T> result = MakeError(ErrorCode::Unavailable, "the room call failed");
            // An exception here, say from a `queued` member that is not a boolean, becomes an
            // ordinary failure; otherwise the pending would never end and inFlight_ would stay
            // raised.
            try {
                result = call(*channel, idToken);
            } catch (const std::exception& e) {
                result = MakeError(ErrorCode::Unavailable, e.what());
            }
            // The worker merely carries the pending; its state changes inside this dispatched job.
            dispatch([pending, result = std::move(result)]() mutable { Settle(*pending, result); });
        });
    });
    return pending;
}

void RoomClient::CancelWait() { events_->Cancel(); }

PendingPtr<Room> RoomClient::Create(int players) {
    // Written out on the main thread, for example as `{"players":4}`. The number is not checked
    // here.
    const std::string body = nlohmann::json{{"players", players}}.dump();
    return Authorised<Room>(calls_, [body](Channel& c, const std::string& token) {
        return AsRoom(c.Call("POST", "/v1/rooms", body, token));
    }, true);
}

// The typed code is cleaned first and the job captures the clean copy, so the request does not
// depend on the caller's string. Start, Get, Send and Events do the same.
PendingPtr<Room> RoomClient::Join(const std::string& code) {
    const auto clean = NormalisedRoomCode(code);
    if (clean.empty())
        return FailedAtOnce<Room>(dispatch_, ErrorCode::InvalidArgument, "a room code is letters and digits");
    return Authorised<Room>(calls_, [clean](Channel& c, const std::string& token) {
        return AsRoom(c.Call("POST", RoomPath(clean) + "/join", "{}", token));
    }, true);
}

PendingPtr<Room> RoomClient::Start(const std::string& code) {
    const auto clean = NormalisedRoomCode(code);
    if (clean.empty())
        return FailedAtOnce<Room>(dispatch_, ErrorCode::InvalidArgument, "a room code is letters and digits");
    return Authorised<Room>(calls_, [clean](Channel& c, const std::string& token) {
        return AsRoom(c.Call("POST", RoomPath(clean) + "/start", "{}", token));
    }, true);
}

PendingPtr<Room> RoomClient::Get(const std::string& code) {
    const auto clean = NormalisedRoomCode(code);
    if (clean.empty())
        return FailedAtOnce<Room>(dispatch_, ErrorCode::InvalidArgument, "a room code is letters and digits");
    return Authorised<Room>(calls_, [clean](Channel& c, const std::string& token) {
        return AsRoom(c.Call("GET", RoomPath(clean), "", token));
    }, true);
}

PendingPtr<std::optional<Room>> RoomClient::QuickJoin(int players) {
    const std::string body = nlohmann::json{{"players", players}}.dump();
    return Authorised<std::optional<Room>>(calls_, [body](Channel& c, const std::string& token) {
        return AsQuickRoom(c.Call("POST", kQuickPath, body, token));
    }, true);
}

PendingPtr<std::optional<Room>> RoomClient::QuickState() {
    return Authorised<std::optional<Room>>(calls_, [](Channel& c, const std::string& token) {
        return AsQuickRoom(c.Call("GET", kQuickPath, "", token));
    }, true);
}

PendingPtr<std::optional<Room>> RoomClient::QuickLeave() {
    return Authorised<std::optional<Room>>(calls_, [](Channel& c, const std::string& token) {
        // `true` makes an answer with no room a success even when `queued` is false, which for
        // joining and looking is RoomNotFound. A caller who was seated in the meantime still gets
        // the room.
        return AsQuickRoom(c.Call("DELETE", kQuickPath, "", token), true);
    }, true);
}

PendingPtr<std::int64_t> RoomClient::Send(const std::string& code, Intent intent) {
    const auto clean = NormalisedRoomCode(code);
    if (clean.empty())
        return FailedAtOnce<std::int64_t>(dispatch_, ErrorCode::InvalidArgument, "a room code is letters and digits");
    nlohmann::json body{{"seat", intent.seat}, {"type", intent.token == 0 ? "roll" : "move"}};
    if (intent.token != 0) body["token"] = intent.token;
    // A reaction replaces the whole body and so wins over `token`. Seat 1 with token 0 sends a
    // "roll", with token 3 a "move" carrying `"token":3`, and with a reaction set a "react"
    // without any token.
    if (!intent.reaction.empty()) body = {{"seat", intent.seat}, {"type", "react"}, {"reaction", intent.reaction}};
    return Authorised<std::int64_t>(calls_, [clean, body = body.dump()](Channel& c, const std::string& token)
                                        -> Result<std::int64_t> {
        auto reply = c.Call("POST", RoomPath(clean) + "/intents", body, token);
        if (!reply) return reply.error();
        return DecodeAccepted(reply.value());
    }, true);
}

// Pass the `next` of the last batch as `after`: 12 asks for "/events?after=12". The job goes to
// events_ and is not counted in inFlight_.
PendingPtr<EventBatch> RoomClient::Events(const std::string& code, std::int64_t after, int delaySeconds) {
    const auto clean = NormalisedRoomCode(code);
    if (clean.empty())
        return FailedAtOnce<EventBatch>(dispatch_, ErrorCode::InvalidArgument, "a room code is letters and digits");
    const std::string path = RoomPath(clean) + "/events?after=" + std::to_string(after);
    return Authorised<EventBatch>(events_, [path, delaySeconds](Channel& c, const std::string& token)
                                      -> Result<EventBatch> {
        // The pause is spent on the worker, so the main thread is not held. Its result can be
        // ignored: if Stop cut it short, the Call below refuses at once.
        if (delaySeconds > 0) c.Wait(std::chrono::seconds(delaySeconds));
        auto reply = c.Call("GET", path, "", token);
        if (!reply) return reply.error();
        return DecodeEvents(reply.value());
    }, false);
}

}  // namespace online_client
