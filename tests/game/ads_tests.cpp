// The ad manager and the city's interstitial against a scripted advertising service, and both
// against the absent service every build here has.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdService.h"
#include "game/ads/CityAds.h"
#include "game/BuildSettings.h"
#include "game/market/BaseCity.h"
#include "game/market/CashOut.h"
#include "game/run/Global.h"
#include "game/shell/DebugTools.h"

namespace {

using testing_support::GameFixture;

// Writes down every call; the test plays the service's reports.
class ScriptedAdService : public game::AdService {
public:
    std::vector<std::string> calls;
    bool is_available() const override { return true; }
    // The two initialize overloads leave different text, so a test can tell whether the audience
    // settings were passed at all.
    void initialize(bool real) override { calls.push_back(std::string("initialize real=") + (real ? "1" : "0")); }
    void initialize(bool real, bool child, std::string_view rating) override {
        calls.push_back(std::string("initialize real=") + (real ? "1" : "0") + " child=" + (child ? "1" : "0") +
                        " rating=" + std::string(rating));
    }
    void load_banner(std::string_view unit, bool top) override {
        calls.push_back("load_banner " + std::string(unit) + (top ? " top" : " bottom"));
    }
    void load_interstitial(std::string_view unit) override { calls.push_back("load_interstitial " + std::string(unit)); }
    void load_rewarded_video(std::string_view unit) override { calls.push_back("load_rewarded_video " + std::string(unit)); }
    void show_banner() override { calls.push_back("show_banner"); }
    void show_interstitial() override { calls.push_back("show_interstitial"); }
    void show_rewarded_video() override { calls.push_back("show_rewarded_video"); }
    void resize() override { calls.push_back("resize"); }
    // Hands over the calls so far and leaves the list empty, so each check sees only what happened
    // since the one before.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

class Ads : public GameFixture {
protected:
    ScriptedAdService service;

    // The game starts before the scripted service is registered, so a test that wants the game's
    // own screens to use it must register it and restart the game.
    void SetUp() override { start(3); }
    // Builds a manager on the scripted service with the settings a screen definition would give it.
    game::AdManager& manager(game::AdSettings settings = {}) {
        // The service has to be registered before the manager joins the tree, because joining
        // already sends its first requests.
        game().tree().set_service<game::AdService>(&service);
        auto owned = std::make_unique<game::AdManager>(std::move(settings));
        owned->set_name("TestAdManager");
        // The pointer is taken before ownership moves to the tree. It stays usable until the node
        // is freed.
        game::AdManager* m = owned.get();
        event([&] { game().tree().root()->add_child(std::move(owned)); });
        return *m;
    }
    void report(engine::Signal<>& s) {
        event([&] { s.emit(); });
    }
    // The service's answer to the last interstitial request.
    void interstitial_answer(bool loaded) { report(loaded ? service.interstitial_loaded : service.interstitial_failed_to_load); }
    // The end of a run: to the last day, Finish, the summary's confirmation, End Run.
    void finish_run() {
        // The L key is a debug shortcut to the last day, so the debug tools have to be enabled
        // first.
        node<game::DebugTools>("Main/DebugTools").set_enabled(true);
        ok({{"cmd", "key"}, {"key", "L"}});
        press("ButtonFinish");
        press("CashOutConfirm");
        press("ButtonEndRun");
    }
};

TEST_F(Ads, DefaultsAskForTestAdsAnInterstitialAndARewardedVideoButNoBanner) {
    auto& m = manager();
    EXPECT_TRUE(m.settings().useTestAds);
    // The exact list shows that initialize comes first and that no banner is requested. Both units
    // are the test ones because useTestAds is on by default.
    EXPECT_EQ(service.take(), (std::vector<std::string>{"initialize real=0", "load_interstitial " + m.settings().testAdInterstitialId,
                                                        "load_rewarded_video " + m.settings().testAdRewardedId}));
}

TEST_F(Ads, SettingsChooseUnitsBannerPlaceAndAudience) {
    game::AdSettings s;
    // With test ads off, the manager must use the unit names given here and tell the service that
    // the ads are real.
    s.useTestAds = false;
    s.useBanner = true;
    s.bannerDisplayTop = false;
    s.useRewardedVideo = false;
    s.useContentRating = true;
    s.childDirectedTreatment = true;
    s.maxContentRating = "T";
    s.adBannerId = "our-banner";
    s.adInterstitialId = "our-interstitial";
    auto& m = manager(s);
    // The child and rating values appear because useContentRating selects the longer initialize.
    // The rewarded video is switched off, so no third request follows.
    EXPECT_EQ(service.take(), (std::vector<std::string>{"initialize real=1 child=1 rating=T", "load_banner our-banner bottom",
                                                        "load_interstitial our-interstitial"}));
    m.onResize();
    EXPECT_EQ(service.take(), (std::vector<std::string>{"resize"}));
}

TEST_F(Ads, TheServiceStartsBeforeTheFirstRequestAndTheBannerFollowsTheScreenSize) {
    // The screens as the app builds them, on a service that is there.
    game().tree().set_service<game::AdService>(&service);
    event([&] { global().restart_game(); });
    auto calls = service.take();
    // This must stop the test when nothing was recorded, since front() on an empty list is
    // undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "initialize real=0") << "before the city's interstitial request";

    struct Case {
        bool banner;
        std::vector<std::pair<double, double>> sizes;
        size_t resizes;
    } cases[] = {
        {true, {{390, 844}, {844, 390}, {844, 390}}, 2},  // a size reported twice is one change
        {false, {{390, 844}, {844, 390}}, 0},
    };
    // Added to each width so that the second case uses 391 and 845, sizes the first case has not
    // already reported.
    double grow = 0;
    for (const auto& c : cases) {
        auto& m = manager({.useBanner = c.banner});
        // Drops the requests made while the manager was being built, so that only what the resizes
        // cause is counted.
        service.take();
        for (auto [w, h] : c.sizes) ok({{"cmd", "resize"}, {"width", w + grow}, {"height", h}});
        auto got = service.take();
        EXPECT_EQ(static_cast<size_t>(std::count(got.begin(), got.end(), "resize")), c.resizes) << c.banner;
        // The manager is removed before the next case adds its own, so the count there belongs to
        // one test manager.
        event([&] { m.queue_free(); });
        grow += 1;
    }
    // A negative width is refused. The default of true makes the check fail if the reply has no ok
    // member.
    EXPECT_FALSE(run({{"cmd", "resize"}, {"width", -1}, {"height", 3}}).value("ok", true));
}

TEST_F(Ads, ANetworkErrorInitialisesAgainAfterTheIntervalWithoutReloading) {
    struct Case {
        double interval;
        bool retries;
    } cases[] = {{8.0, true}, {0.0, false}, {-1.0, false}};
    // With an interval of 8 seconds, nothing may happen by 7.9 and one initialize must have
    // happened by 8.1. An interval of 0 or less switches the retry off.
    for (const auto& c : cases) {
        auto& m = manager({.retryConnectionInterval = c.interval});
        service.take();
        report(service.network_error);
        ok({{"cmd", "wait"}, {"seconds", 7.9}});
        EXPECT_TRUE(service.calls.empty()) << c.interval;
        ok({{"cmd", "wait"}, {"seconds", 0.2}});
        // The list holds initialize alone, so a retry that also repeated the load requests would
        // fail here.
        EXPECT_EQ(service.take(), c.retries ? std::vector<std::string>{"initialize real=0"} : std::vector<std::string>{}) << c.interval;
        const auto lines = log();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Network Error"), lines.end());
        event([&] { m.queue_free(); });
    }
}

TEST_F(Ads, ReadyFlagsFollowTheReportsAndShowOnlyWhatIsReady) {
    auto& m = manager();
    // Before any report arrives, nothing is ready, so each show call has to refuse and return
    // false.
    EXPECT_FALSE(m.showBanner());
    EXPECT_FALSE(m.showInterstitial());
    EXPECT_FALSE(m.showRewardedVideo());
    service.take();
    report(service.banner_loaded);
    report(service.interstitial_loaded);
    report(service.rewarded_video_loaded);
    EXPECT_TRUE(m.banner_ready() && m.interstitial_ready() && m.rewarded_ready());
    EXPECT_TRUE(m.showBanner());
    EXPECT_TRUE(m.showInterstitial());
    EXPECT_TRUE(m.showRewardedVideo());
    // Exactly three calls show that the refused attempts earlier never reached the service and
    // that showing starts no new load.
    EXPECT_EQ(service.take(), (std::vector<std::string>{"show_banner", "show_interstitial", "show_rewarded_video"}));

    // A closed interstitial is not replaced by the manager; a closed rewarded video is, at once.
    report(service.interstitial_closed);
    EXPECT_FALSE(m.interstitial_ready());
    EXPECT_TRUE(service.take().empty());
    report(service.rewarded_video_closed);
    EXPECT_FALSE(m.rewarded_ready());
    EXPECT_EQ(service.take(), (std::vector<std::string>{"load_rewarded_video " + m.settings().testAdRewardedId}));

    report(service.interstitial_loaded);
    // A failure after a successful load takes the readiness back, so the flag follows the latest
    // report.
    report(service.interstitial_failed_to_load);
    EXPECT_FALSE(m.interstitial_ready());
    log();
    event([&] { service.rewarded.emit("coins", 5); });
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Rewarded: coins, 5"), lines.end());
}

TEST_F(Ads, WithoutTheServiceBothComponentsAreInert) {
    game::AdManager* m = nullptr;
    game::CityAds* c = nullptr;
    event([&] {
        // No service is registered in this test, so both nodes are added to a tree where they find
        // none.
        m = &game().tree().root()->add<game::AdManager>();
        c = &game().tree().root()->add<game::CityAds>();
    });
    EXPECT_FALSE(m->has_service());
    EXPECT_FALSE(c->has_service());
    m->loadInterstitial();
    c->load_interstitial();
    EXPECT_FALSE(m->showInterstitial());
    EXPECT_FALSE(c->is_interstitial_loaded());
    // There is no result to check: the call only has to return without a service behind it.
    c->show_interstitial();
}

TEST_F(Ads, TheCityInterstitialIsShownOncePerLoad) {
    game().tree().set_service<game::AdService>(&service);
    game::CityAds* c = nullptr;
    event([&] { c = &game().tree().root()->add<game::CityAds>(); });
    c->load_interstitial();
    EXPECT_EQ(service.take(), (std::vector<std::string>{"load_interstitial " + c->settings().test_interstitial_id}));
    EXPECT_FALSE(c->is_interstitial_loaded());
    report(service.interstitial_loaded);
    EXPECT_TRUE(c->is_interstitial_loaded());
    c->show_interstitial();
    // The first call uses up the loaded ad, so the second must not reach the service until another
    // load is reported.
    c->show_interstitial();
    EXPECT_EQ(service.take(), (std::vector<std::string>{"show_interstitial"}));
    EXPECT_FALSE(c->is_interstitial_loaded());
    report(service.interstitial_loaded);
    report(service.interstitial_failed_to_load);
    EXPECT_FALSE(c->is_interstitial_loaded());
}

TEST_F(Ads, WithoutTheServiceTheEndPopupOffersNoAd) {
    // A complete run is played with no service registered. The popup still opens, but without the
    // button or its text.
    finish_run();
    EXPECT_TRUE(shown("EndGamePopup"));
    EXPECT_FALSE(shown("SupportVelquor"));
    EXPECT_FALSE(shown("VideoAd"));
}

TEST_F(Ads, TheEndPopupOffersAnAdAndThanksOnlyWhenOneCanBeShown) {
    game().tree().set_service<game::AdService>(&service);
    // The screens are built again so that they pick up the service registered just before.
    event([&] { global().restart_game(); });
    enter_city();
    struct Case {
        bool loaded;
        bool offered;
    } cases[] = {{false, false}, {true, true}};
    // The case without an ad runs first. Both go through the same popup, so the second also shows
    // that an earlier failure does not block a later offer.
    for (const auto& c : cases) {
        auto& city = node<game::BaseCity>("Main/BaseCity");
        interstitial_answer(c.loaded);
        node<game::DebugTools>("Main/DebugTools").set_enabled(true);
        ok({{"cmd", "key"}, {"key", "L"}});
        press("ButtonFinish");
        // Finish asked for a new interstitial: the service answers as it did before.
        interstitial_answer(c.loaded);
        press("CashOutConfirm");
        EXPECT_EQ(shown("VideoAd"), c.offered) << c.loaded;
        EXPECT_EQ(shown("SupportVelquor"), c.offered) << c.loaded;
        // Pressed with nothing to show (as a stale button would be): no thanks for an ad never seen.
        interstitial_answer(false);
        // watch_ad is called directly because in the first case there is no button on screen to
        // press.
        event([&] { city.cash_out().watch_ad(); });
        EXPECT_FALSE(shown("VideoAd"));
        // In the second case the support text may still be showing, so the check rules out only
        // the thank-you wording.
        EXPECT_FALSE(shown("SupportVelquor") && text("SupportVelquor") == "Thank you for supporting Velquor") << c.loaded;
        // Ends this run and starts another, so the next case can reach the popup again.
        press("ButtonEndRun");
        press("ButtonReplay");
    }
}

TEST_F(Ads, TheCityLoadsAtBuildFinishAndReplayAndShowsOneAdFromTheEndPopup) {
    // Rebuilt screens find the scripted service, as the phone's would be found at start-up.
    game().tree().set_service<game::AdService>(&service);
    event([&] { global().restart_game(); });
    enter_city();
    const std::string load = "load_interstitial " + std::string(game::build::TEST_AD_INTERSTITIAL_ID);
    // Counts the interstitial requests since the last look and discards all other calls, so each
    // count covers one step of the run.
    auto loads = [&] {
        auto calls = service.take();
        return std::count(calls.begin(), calls.end(), load);
    };
    EXPECT_EQ(loads(), 2) << "the city screen's and the ad manager's";
    // This report comes before the run ends. The popup still offers the ad, although Finish has
    // asked for another in the meantime.
    report(service.interstitial_loaded);
    finish_run();
    EXPECT_EQ(loads(), 1) << "Finish asks again";
    EXPECT_TRUE(shown("SupportVelquor"));
    EXPECT_TRUE(shown("VideoAd"));
    press("VideoAd");
    // Pressing the button shows the ad and asks for nothing new; the next request waits for the
    // replay.
    EXPECT_EQ(service.take(), (std::vector<std::string>{"show_interstitial"}));
    EXPECT_EQ(text("SupportVelquor"), "Thank you for supporting Velquor");
    EXPECT_FALSE(shown("VideoAd"));
    // The ad has been used up, so it cannot be offered a second time.
    EXPECT_FALSE(node<game::CityAds>("Main/BaseCity/CityAds").is_interstitial_loaded());
    press("ButtonReplay");
    EXPECT_EQ(loads(), 1) << "replay asks for the next run's";
}

}  // namespace
