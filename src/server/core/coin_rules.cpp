/*
 * Judges ad finishes and payout holds purely from the values passed in, so the caller must read
 * those and record the outcome itself.
 */
#include "coin_rules.h"

namespace ludo::service {

AdVerdict JudgeAdFinish(const std::optional<AdSessionState>& session, const AdFinishRequest& finish,
                        std::int64_t creditsInLastHour) {
    if (!session || session->userId != finish.userId) return AdVerdict::Unknown;
    if (session->finished) return AdVerdict::AlreadyFinished;
    // A finish at exactly minMillis counts: with 15000, an age of 14999 ms is too early and 15000
    // is not.
    if (finish.nowMillis - session->startedMillis < finish.rules.minMillis) return AdVerdict::TooEarly;
    if (creditsInLastHour >= finish.rules.creditsPerHour) return AdVerdict::OverHourlyCap;
    return AdVerdict::Credit;
}

// TooEarly and OverHourlyCap also end the session, so the same video cannot be finished again
// later for credit.
bool EndsAdSession(AdVerdict verdict) { return verdict != AdVerdict::Unknown && verdict != AdVerdict::AlreadyFinished; }

// The known submit is tested first, since a retry would otherwise be refused because of its own
// waiting request.
HoldVerdict JudgeHold(bool submitKnown, bool requestWaiting, const CoinBalance& balance, std::int64_t amount) {
    if (submitKnown) return HoldVerdict::AlreadyPlaced;
    if (requestWaiting) return HoldVerdict::RequestWaiting;
    if (amount > balance.confirmed()) return HoldVerdict::NotEnough;
    return HoldVerdict::Place;
}

}  // namespace ludo::service
