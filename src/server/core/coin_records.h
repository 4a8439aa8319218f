#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ludo::service {

// One row of the coin ledger. Its id is unique, so a credit replayed credits nothing.
struct CoinCredit {
    std::string id;  // "ad:<session>", "grant:<random>", "network:<transaction>"
    std::string userId;
    std::int64_t amount = 0;
    std::string source;  // "ad", "grant", "network"
    std::string reason;  // what the operator wrote for a grant; empty otherwise
    std::int64_t atMillis = 0;
};

// What the ledger says of one account: paid and held coins are no longer there to ask for.
struct CoinBalance {
    std::int64_t credited = 0;
    std::int64_t held = 0;  // asked for by a request that waits to be paid
    std::int64_t paid = 0;
    std::int64_t confirmed() const { return credited - held - paid; }
};

// A video as the server saw it start, opened for the signed-in player.
struct AdSessionRecord {
    std::string id;
    std::string userId;
    std::string placement;
    std::int64_t startedMillis = 0;
};

struct AdRules {
    std::int64_t minMillis = 15'000;       // a video's length: no finish comes sooner
    std::int64_t creditsPerHour = 20;      // per account, counted over the last hour
    std::int64_t creditPerVideo = 10;
};

// A session as the finish finds it, read under the same transaction that settles it.
struct AdSessionState {
    std::string userId;
    std::int64_t startedMillis = 0;
    bool finished = false;
};

enum class AdVerdict { Credit, Unknown, AlreadyFinished, TooEarly, OverHourlyCap };

struct AdFinishRequest {
    std::string sessionId;
    std::string userId;
    std::int64_t nowMillis = 0;
    AdRules rules;
};

// The coins a withdrawal request asks for, held from when it is stored until it is settled.
enum class HoldState : int { Waiting = 0, Paid = 1, Refused = 2 };

struct PayoutHold {
    std::string userId;
    std::string submitId;  // the game's id for one submit: a retried write finds it and stores nothing new
    std::int64_t amount = 0;
    std::int64_t atSeconds = 0;
};

enum class HoldVerdict { Place, AlreadyPlaced, RequestWaiting, NotEnough };

struct HoldOutcome {
    HoldVerdict verdict = HoldVerdict::Place;
    CoinBalance balance;  // before the hold
};

}  // namespace ludo::service
