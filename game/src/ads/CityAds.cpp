#include "game/ads/CityAds.h"

#include "game/Services.h"
#include "game/ads/AdService.h"
#include "platform/Console.h"

namespace game {

CityAds::CityAds(CityAdSettings settings) : Node("CityAds"), _settings(std::move(settings)) {}
CityAds::~CityAds() = default;

void CityAds::_ready() {
    // The ad manager initialises the service; its one initialisation serves this component too.
    _service = find_ad_service(*this, _platform_service);
    if (!_service) return;
    _service->interstitial_loaded.connect(*this, [this] { _interstitial_loaded = true; });
    _service->interstitial_failed_to_load.connect(*this, [this] {
        services(*this).console.print("The city's interstitial failed to load.");
        _interstitial_loaded = false;
    });
}

void CityAds::load_interstitial() {
    if (_service) _service->load_interstitial(_settings.use_test_ads ? _settings.test_interstitial_id : _settings.interstitial_id);
}

bool CityAds::show_interstitial() {
    if (!_service || !_interstitial_loaded) return false;
    // Cleared before showing, so a second tap cannot show a second ad.
    _interstitial_loaded = false;
    _service->show_interstitial();
    return true;
}

}  // namespace game
