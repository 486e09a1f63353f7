#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Signal.h"

namespace engine {
class Node;
}

namespace game {

// The phone's mobile advertising service. Its reports arrive as events on these signals; whoever
// initialises it or loads through it connects to the reports it cares about.
class AdService {
public:
    virtual ~AdService() = default;

    // False where the service does not exist: then nobody should call anything else.
    virtual bool is_available() const = 0;

    virtual void initialize(bool real_ads) = 0;
    virtual void initialize(bool real_ads, bool child_directed, std::string_view max_content_rating) = 0;
    virtual void load_banner(std::string_view unit, bool on_top) = 0;
    virtual void load_interstitial(std::string_view unit) = 0;
    virtual void load_rewarded_video(std::string_view unit) = 0;
    virtual void show_banner() = 0;
    virtual void show_interstitial() = 0;
    virtual void show_rewarded_video() = 0;
    virtual void resize() = 0;

    engine::Signal<> network_error;
    engine::Signal<> banner_loaded;
    engine::Signal<> interstitial_failed_to_load;
    engine::Signal<> interstitial_loaded;
    engine::Signal<> interstitial_closed;
    engine::Signal<> rewarded_video_loaded;
    engine::Signal<> rewarded_video_closed;
    engine::Signal<std::string, int64_t> rewarded;
};

// No advertising service: every operation does nothing and nothing is ever reported.
class AbsentAdService : public AdService {
public:
    bool is_available() const override { return false; }
    void initialize(bool) override {}
    void initialize(bool, bool, std::string_view) override {}
    void load_banner(std::string_view, bool) override {}
    void load_interstitial(std::string_view) override {}
    void load_rewarded_video(std::string_view) override {}
    void show_banner() override {}
    void show_interstitial() override {}
    void show_rewarded_video() override {}
    void resize() override {}
};

// This platform's advertising service: the absent one on every target we build (the phone SDK has no
// binding here).
std::unique_ptr<AdService> make_platform_ad_service();

// The service a node's tree offers (set_service<AdService>, as tests do), or else the platform's, kept
// in `fallback`. Null when that service is not available: the ad components then stay inert.
AdService* find_ad_service(const engine::Node& node, std::unique_ptr<AdService>& fallback);

}  // namespace game
