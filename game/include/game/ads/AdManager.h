#pragma once

#include <memory>
#include <string>

#include "engine/Node.h"
#include "game/BuildSettings.h"

namespace game {

class AdService;

// What the manager asks of the service: test or real units, which kinds it preloads, the banner's
// place, the audience, and how long it waits to initialise again after a network error.
struct AdSettings {
    double retryConnectionInterval = 8.0;  // seconds; 0 or less: no retry
    bool useTestAds = build::USE_TEST_ADS;
    bool bannerDisplayTop = true;
    bool useBanner = false;
    bool useInterstitial = true;
    bool useRewardedVideo = true;
    bool useContentRating = false;
    bool childDirectedTreatment = false;
    std::string maxContentRating = "MA";
    std::string testAdBannerId{build::TEST_AD_BANNER_ID};
    std::string testAdInterstitialId{build::TEST_AD_INTERSTITIAL_ID};
    std::string testAdRewardedId{build::TEST_AD_REWARDED_ID};
    std::string adBannerId{build::AD_BANNER_ID};
    std::string adInterstitialId{build::AD_INTERSTITIAL_ID};
    std::string adRewardedId{build::AD_REWARDED_ID};
};

// Initialises the advertising service, preloads the kinds of ad its settings enable, retries after a
// network error and keeps a rewarded video loaded. Inert where the service does not exist.
class AdManager : public engine::Node {
public:
    explicit AdManager(AdSettings settings = {});
    ~AdManager() override;
    std::string_view type_name() const override { return "AdManager"; }

    const AdSettings& settings() const { return _settings; }
    // What the service has reported loaded and not yet shown or closed.
    bool banner_ready() const { return _banner_ready; }
    bool interstitial_ready() const { return _interstitial_ready; }
    bool rewarded_ready() const { return _rewarded_ready; }
    bool has_service() const { return _service != nullptr; }

    void loadBanner();
    void loadInterstitial();
    void loadRewardedVideo();
    bool showBanner();
    bool showInterstitial();
    bool showRewardedVideo();
    void onResize();

protected:
    void _enter_tree() override;
    void _ready() override;

private:
    // Handlers of the screen's own controls.
    // Reports of the service.
    void _on_network_error();
    void _on_banner_loaded();
    void _on_interstitial_failed_to_load();
    void _on_interstitial_loaded();
    void _on_interstitial_close();
    void _on_rewarded_video_loaded();
    void _on_rewarded_video_closed();
    void _on_rewarded(const std::string& currency, int64_t amount);
    void _initialize_ads();
    void _retry_connection_with_delay();
    void _print(std::string line);

    const AdSettings _settings;
    bool _banner_ready = false;
    bool _interstitial_ready = false;
    bool _rewarded_ready = false;
    AdService* _service = nullptr;
    std::unique_ptr<AdService> _platform_service;
    bool _entered = false;
};

}  // namespace game
