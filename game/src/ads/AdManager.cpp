/*
 * Runs banner, interstitial and rewarded video ads through whatever service find_ad_service
 * returns. Entering the tree finds the service, connects its signals and initialises it; becoming
 * ready then requests the kinds switched on in the settings. Signals from the service keep one
 * ready flag per kind, and a show method returns false unless its flag is set. When there is no
 * available service the pointer stays null, loads do nothing and shows return false.
 */
#include "game/ads/AdManager.h"

#include "engine/SceneTree.h"
#include "game/Services.h"
#include "game/ads/AdService.h"
#include "platform/Console.h"
#include "platform/DecimalText.h"

namespace game {

AdManager::AdManager(AdSettings settings) : Node("admanager"), _settings(std::move(settings)) {}
AdManager::~AdManager() = default;

void AdManager::_print(std::string line) { services(*this).console.print(std::move(line)); }

void AdManager::_enter_tree() {
    // Every screen enters the tree before any is ready, and the city asks for its interstitial when it
    // is ready: initialising here puts the service's start before that first request.
    if (_entered) return;
    // Set before the search, so entering the tree again repeats nothing, even if no service was
    // found. A second pass would connect each signal twice and run every handler twice.
    _entered = true;
    _service = find_ad_service(*this, _platform_service);
    if (!_service) return;
    AdService& s = *_service;
    s.network_error.connect(*this, [this] { _on_network_error(); });
    s.banner_loaded.connect(*this, [this] { _on_banner_loaded(); });
    s.interstitial_failed_to_load.connect(*this, [this] { _on_interstitial_failed_to_load(); });
    s.interstitial_loaded.connect(*this, [this] { _on_interstitial_loaded(); });
    s.interstitial_closed.connect(*this, [this] { _on_interstitial_close(); });
    s.rewarded_video_loaded.connect(*this, [this] { _on_rewarded_video_loaded(); });
    s.rewarded_video_closed.connect(*this, [this] { _on_rewarded_video_closed(); });
    s.rewarded.connect(*this, [this](std::string currency, int64_t amount) { _on_rewarded(currency, amount); });
    _initialize_ads();
}

void AdManager::_ready() {
    if (!_service) {
        _print("No advertising service here: ads are off.");
        return;
    }
    if (_settings.useBanner) {
        loadBanner();
        // The banner is fitted again whenever the renderer reports a new screen size.
        tree()->screen_resized.connect(*this, [this] { onResize(); });
    }
    if (_settings.useInterstitial) loadInterstitial();
    if (_settings.useRewardedVideo) loadRewardedVideo();
}

// Called on entering the tree and again by the retry timer. The service expects to be told whether
// ads are real, hence the inverted test setting. The child-directed and rating values are passed
// only when content rating is switched on.
void AdManager::_initialize_ads() {
    if (!_service) return;
    const bool real_ads = !_settings.useTestAds;
    if (!_settings.useContentRating)
        _service->initialize(real_ads);
    else
        _service->initialize(real_ads, _settings.childDirectedTreatment, _settings.maxContentRating);
}

// Test mode swaps in the test id here, and the two loads below do the same, so the setting has to
// agree with what _initialize_ads told the service.
void AdManager::loadBanner() {
    if (_service) _service->load_banner(_settings.useTestAds ? _settings.testAdBannerId : _settings.adBannerId, _settings.bannerDisplayTop);
}

void AdManager::loadInterstitial() {
    if (_service) _service->load_interstitial(_settings.useTestAds ? _settings.testAdInterstitialId : _settings.adInterstitialId);
}

void AdManager::loadRewardedVideo() {
    if (_service) _service->load_rewarded_video(_settings.useTestAds ? _settings.testAdRewardedId : _settings.adRewardedId);
}

// The result says whether the request was passed on. No handler here lowers the banner flag, so
// after one load the banner can be shown repeatedly.
bool AdManager::showBanner() {
    if (!_service || !_banner_ready) return false;
    _service->show_banner();
    return true;
}

// The flag is not lowered here but when the service reports a close or a failed load.
bool AdManager::showInterstitial() {
    if (!_service || !_interstitial_ready) return false;
    _service->show_interstitial();
    return true;
}

bool AdManager::showRewardedVideo() {
    if (!_service || !_rewarded_ready) return false;
    _service->show_rewarded_video();
    return true;
}

void AdManager::onResize() {
    if (_service) _service->resize();
}

void AdManager::_on_network_error() {
    _print("Network Error");
    // An interval of 0 or less switches retries off, and the error is only printed. Otherwise each
    // new network error starts another wait, so a retry that ends in an error leads to the next
    // one.
    if (_settings.retryConnectionInterval > 0) _retry_connection_with_delay();
}

void AdManager::_retry_connection_with_delay() {
    _print("Initialising the ads again in " + platform::general_text(_settings.retryConnectionInterval, 6) + " s.");
    // A wait, not a block: the retry arrives as a timer event. Only the initialisation is repeated.
    tree()->create_timer(_settings.retryConnectionInterval)->timeout.connect(*this, [this] { _initialize_ads(); });
}

void AdManager::_on_banner_loaded() {
    _print("Banner loaded.");
    _banner_ready = true;
}

void AdManager::_on_interstitial_failed_to_load() {
    _print("Interstitial failed to load.");
    _interstitial_ready = false;
}

void AdManager::_on_interstitial_loaded() {
    _print("Interstitial loaded.");
    _interstitial_ready = true;
}

void AdManager::_on_interstitial_close() {
    _print("Interstitial closed.");
    // No new interstitial is requested here, unlike after a rewarded video, so showInterstitial
    // returns false until loadInterstitial is called again and succeeds.
    _interstitial_ready = false;
}

void AdManager::_on_rewarded_video_loaded() {
    _print("Rewarded video loaded.");
    _rewarded_ready = true;
}

void AdManager::_on_rewarded_video_closed() {
    _print("Rewarded video closed.");
    // Lowered before the new request: a service that reports the video as loaded during that call
    // would otherwise have its flag wiped.
    _rewarded_ready = false;
    loadRewardedVideo();
}

void AdManager::_on_rewarded(const std::string& currency, int64_t amount) {
    _print("Rewarded: " + currency + ", " + std::to_string(amount));
}

}  // namespace game
