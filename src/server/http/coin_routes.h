#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/core/coin_ledger.h"
#include "http_message.h"
#include "server/core/principal.h"

namespace ludo::server {

// The signed-in player's coins: GET /v1/coins, POST /v1/ads/sessions and
// POST /v1/ads/sessions/{id}/finish.
bool IsCoinPath(std::string_view path);
// POST /v1/ads/callback: an ad network's signed reward, taken without a player's token.
bool IsRewardCallback(http::verb method, std::string_view path);
service::Result<nlohmann::json> RouteRewardCallback(service::CoinLedger& coins, const std::string& body);
service::Result<nlohmann::json> RouteCoins(service::CoinLedger& coins, const service::Principal& who,
                                           http::verb method, std::string_view path, const std::string& body);

}  // namespace ludo::server
