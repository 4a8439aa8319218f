#pragma once

#include "platform/ads/house_ad_player.h"

namespace scenes {

// The game's own promotional clip for house ads: a small board, tokens walking round it and
// a die that comes up six.
ads::ClipAnimator AuthorHouseAdClip(engine::Scene& scene, engine::GameObject& stage, int layer);

}  // namespace scenes
