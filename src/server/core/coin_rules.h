#pragma once

#include <optional>

#include "coin_records.h"

namespace ludo::service {

// What a finished video earns, decided from what the storage read inside the transaction that
// then records it. Another account's session answers as an unknown one, so ids tell nothing.
AdVerdict JudgeAdFinish(const std::optional<AdSessionState>& session, const AdFinishRequest& finish,
                        std::int64_t creditsInLastHour);
// Whether the verdict settles the session, so a second finish credits nothing.
bool EndsAdSession(AdVerdict verdict);

HoldVerdict JudgeHold(bool submitKnown, bool requestWaiting, const CoinBalance& balance, std::int64_t amount);

}  // namespace ludo::service
