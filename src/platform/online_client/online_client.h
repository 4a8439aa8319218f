#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pending.h"

namespace online_client {

struct UserProfile {
    std::string id;
    std::string displayName;
    std::string email;
    bool operator==(const UserProfile&) const = default;
};

// Hands a piece of work to the game's main thread (the engine's main-thread queue Post).
using Dispatcher = std::function<void(std::function<void()>)>;

enum class LogLevel { Info, Warning, Error };
using LogCallback = std::function<void(LogLevel, const std::string&)>;

using PathSegments = std::vector<std::string>;

// Called on the main thread with the outcome of a fire-and-forget write.
using WriteCallback = std::function<void(const Pending<Done>&)>;

// The game's account and database client. Call it from the main thread only; every operation
// returns at once and its outcome reaches the main thread through the dispatcher.
// Error codes are the service's (8, 11, 12, 14, 23, 37, 38 and its own from 100 up).
class OnlineClient {
public:
    virtual ~OnlineClient() = default;

    // Completes with 0 when the service can be used, else a non-zero kind of unavailability.
    virtual PendingPtr<int> CheckDependencies() = 0;

    // Both sign the new or returning user in and remember the session across runs.
    virtual PendingPtr<UserProfile> CreateAccount(const std::string& email, const std::string& password) = 0;
    virtual PendingPtr<UserProfile> SignIn(const std::string& email, const std::string& password) = 0;
    virtual PendingPtr<Done> UpdateDisplayName(const UserProfile& user, const std::string& displayName) = 0;

    // The signed-in user, remembered across runs; empty when signed out.
    virtual std::optional<UserProfile> CurrentUser() const = 0;
    virtual void SignOut() = 0;

    // Replaces the value at the path and everything below it with the JSON text. The write may
    // be fired and forgotten, watched through `done`, or awaited through what it answers.
    virtual PendingPtr<Done> SetRawJson(const PathSegments& path, const std::string& jsonText,
                                        WriteCallback done = {}) = 0;
    // Completes with the JSON text of the value at the path ("null" when nothing is there).
    virtual PendingPtr<std::string> GetValue(const PathSegments& path) = 0;
    // Reads any path with the operator's rights (scripted mode, operator tools).
    virtual PendingPtr<std::string> OperatorRead(const PathSegments& path) = 0;
    // Completes with a valid ID token of the signed-in user, renewed when it runs out, for the
    // server's other services (the rooms of online matches).
    virtual PendingPtr<std::string> IdToken() = 0;

    // A withdrawal request's write: `submitId` names this one submit, so a service that keeps a
    // coin ledger stores nothing new when the same submit is written again.
    virtual PendingPtr<Done> SubmitRawJson(const PathSegments& path, const std::string& jsonText,
                                           const std::string& /*submitId*/) {
        return SetRawJson(path, jsonText);
    }
    // A rewarded video started, and ended watched: a service that keeps a coin ledger credits
    // the player's account for it. The session's id is empty where none is kept.
    virtual PendingPtr<std::string> OpenAdSession(const std::string& /*placement*/) { return Ended<std::string>({}); }
    virtual PendingPtr<Done> FinishAdSession(const std::string& /*sessionId*/) { return Ended<Done>({}); }

protected:
    template <class T>
    static PendingPtr<T> Ended(T value) {
        auto pending = std::make_shared<Pending<T>>();
        pending->Complete(std::move(value));
        return pending;
    }
};

}  // namespace online_client
