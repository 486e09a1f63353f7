#pragma once

#include <memory>
#include <string>

#include "engine/Node.h"
#include "game/BuildSettings.h"

namespace game {

class AdService;

// Which interstitial unit the city asks for.
struct CityAdSettings {
    bool use_test_ads = build::USE_TEST_ADS;
    std::string test_interstitial_id{build::TEST_AD_INTERSTITIAL_ID};
    std::string interstitial_id{build::AD_INTERSTITIAL_ID};
};

// The city screen's interstitial: loaded when the screen is built and at Finish and replay, offered by
// the end popup only while one is loaded, shown at most once per load.
class CityAds : public engine::Node {
public:
    explicit CityAds(CityAdSettings settings = {});
    ~CityAds() override;
    std::string_view type_name() const override { return "CityAds"; }

    const CityAdSettings& settings() const { return _settings; }
    bool has_service() const { return _service != nullptr; }

    void load_interstitial();
    bool is_interstitial_loaded() const { return _service && _interstitial_loaded; }
    bool show_interstitial();  // false when none is loaded: nothing was shown

protected:
    void _ready() override;

private:
    const CityAdSettings _settings;
    bool _interstitial_loaded = false;  // reported loaded and not shown since
    AdService* _service = nullptr;
    std::unique_ptr<AdService> _platform_service;
};

}  // namespace game
