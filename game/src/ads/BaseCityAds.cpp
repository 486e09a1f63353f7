// The city screen's use of its ad component: the end popup offers the interstitial only while one is loaded.
#include "game/ads/CityAds.h"
#include "game/market/BaseCity.h"

namespace game {

void BaseCity::_load_interstitial() { ads->load_interstitial(); }
bool BaseCity::_is_interstitial_loaded() { return ads->is_interstitial_loaded(); }
bool BaseCity::_show_interstitial() { return ads->show_interstitial(); }

}  // namespace game
