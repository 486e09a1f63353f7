#pragma once

#include <memory>
#include <string>

#include "engine/Node.h"
#include "game/BuildSettings.h"

namespace game {

class AdService;

// The city screen's interstitial: loaded when the screen is built and at Finish and replay, offered by
// the end popup only while one is loaded, shown at most once per load.
class CityAds : public engine::Node {
public:
    CityAds();
    ~CityAds() override;
    std::string_view type_name() const override { return "CityAds"; }

    bool use_test_ads = build::USE_TEST_ADS;
    std::string test_interstitial_id{build::TEST_AD_INTERSTITIAL_ID};
    std::string interstitial_id{build::AD_INTERSTITIAL_ID};

    bool interstitial_loaded = false;
    bool has_service() const { return _service != nullptr; }

    void load_interstitial();
    bool is_interstitial_loaded() const { return _service && interstitial_loaded; }
    bool show_interstitial();  // false when none is loaded: nothing was shown

protected:
    void _ready() override;

private:
    AdService* _service = nullptr;
    std::unique_ptr<AdService> _platform_service;
};

}  // namespace game
