#pragma once

// Settings fixed when the game is built. Each default can be replaced by a CMake cache variable of the
// same name (cmake -DVELQUOR_FEEDBACK_URL=https://…), which the build passes on as a definition.

#include <string>
#include <string_view>

// The pages' outside addresses. None by default: a link with no address ("" or "none") is hidden
// rather than opening a host that is not there.
#ifndef VELQUOR_PRIVACY_POLICY_URL
#define VELQUOR_PRIVACY_POLICY_URL ""
#endif
#ifndef VELQUOR_FEEDBACK_URL
#define VELQUOR_FEEDBACK_URL ""
#endif
#ifndef VELQUOR_BUG_REPORT_URL
#define VELQUOR_BUG_REPORT_URL ""
#endif
#ifndef VELQUOR_COMMUNITY_URL
#define VELQUOR_COMMUNITY_URL ""
#endif
#ifndef VELQUOR_SOCIAL_URL
#define VELQUOR_SOCIAL_URL ""
#endif
#ifndef VELQUOR_CHAT_URL
#define VELQUOR_CHAT_URL ""
#endif

// The advertising service's published test units, and ours. We have no banner unit of our own.
#ifndef VELQUOR_TEST_AD_BANNER_ID
#define VELQUOR_TEST_AD_BANNER_ID "ca-app-pub-3940256099942544/6300978111"
#endif
#ifndef VELQUOR_TEST_AD_INTERSTITIAL_ID
#define VELQUOR_TEST_AD_INTERSTITIAL_ID "ca-app-pub-3940256099942544/1033173712"
#endif
#ifndef VELQUOR_TEST_AD_REWARDED_ID
#define VELQUOR_TEST_AD_REWARDED_ID "ca-app-pub-3940256099942544/5224354917"
#endif
#ifndef VELQUOR_AD_BANNER_ID
#define VELQUOR_AD_BANNER_ID ""
#endif
#ifndef VELQUOR_AD_INTERSTITIAL_ID
#define VELQUOR_AD_INTERSTITIAL_ID ""
#endif
#ifndef VELQUOR_AD_REWARDED_ID
#define VELQUOR_AD_REWARDED_ID ""
#endif
// Real ads only in a build made for the store.
#ifndef VELQUOR_USE_TEST_ADS
#define VELQUOR_USE_TEST_ADS 1
#endif

// The developer keys: on unless the build says otherwise. CMake turns them off for Release and
// MinSizeRel builds; such a build turns them back on with -DVELQUOR_DEBUG_TOOLS=ON.
#ifndef VELQUOR_DEBUG_TOOLS
#define VELQUOR_DEBUG_TOOLS 1
#endif

namespace game::build {

inline constexpr std::string_view PRIVACY_POLICY_URL = VELQUOR_PRIVACY_POLICY_URL;
inline constexpr std::string_view FEEDBACK_URL = VELQUOR_FEEDBACK_URL;
inline constexpr std::string_view BUG_REPORT_URL = VELQUOR_BUG_REPORT_URL;
inline constexpr std::string_view COMMUNITY_URL = VELQUOR_COMMUNITY_URL;
inline constexpr std::string_view SOCIAL_URL = VELQUOR_SOCIAL_URL;
inline constexpr std::string_view CHAT_URL = VELQUOR_CHAT_URL;

inline constexpr std::string_view TEST_AD_BANNER_ID = VELQUOR_TEST_AD_BANNER_ID;
inline constexpr std::string_view TEST_AD_INTERSTITIAL_ID = VELQUOR_TEST_AD_INTERSTITIAL_ID;
inline constexpr std::string_view TEST_AD_REWARDED_ID = VELQUOR_TEST_AD_REWARDED_ID;
inline constexpr std::string_view AD_BANNER_ID = VELQUOR_AD_BANNER_ID;
inline constexpr std::string_view AD_INTERSTITIAL_ID = VELQUOR_AD_INTERSTITIAL_ID;
inline constexpr std::string_view AD_REWARDED_ID = VELQUOR_AD_REWARDED_ID;
inline constexpr bool USE_TEST_ADS = VELQUOR_USE_TEST_ADS != 0;

inline constexpr bool DEBUG_TOOLS = VELQUOR_DEBUG_TOOLS != 0;

}  // namespace game::build

namespace game {

// The addresses the pages' links open; an empty one hides its link. A game takes them from the build
// settings unless told otherwise (tests, a deployment's own pages).
struct Links {
    std::string privacy_policy, feedback, bug_report, community, social, chat;

    static std::string setting(std::string_view value) { return value == "none" ? std::string() : std::string(value); }
    static Links from_build() {
        return {setting(build::PRIVACY_POLICY_URL), setting(build::FEEDBACK_URL), setting(build::BUG_REPORT_URL),
                setting(build::COMMUNITY_URL),      setting(build::SOCIAL_URL),   setting(build::CHAT_URL)};
    }
};

}  // namespace game
