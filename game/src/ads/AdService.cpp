/*
 * Picks the ad service for a node: one registered with the scene tree wins over a platform service
 * made on demand.
 */
#include "game/ads/AdService.h"

#include "engine/Node.h"
#include "engine/SceneTree.h"

namespace game {

std::unique_ptr<AdService> make_platform_ad_service() { return std::make_unique<AbsentAdService>(); }

// The caller owns fallback and must keep it as long as the returned pointer. It is made once and
// reused; null means no service is available.
AdService* find_ad_service(const engine::Node& node, std::unique_ptr<AdService>& fallback) {
    AdService* service = node.tree() ? node.tree()->find_service<AdService>() : nullptr;
    if (!service) {
        if (!fallback) fallback = make_platform_ad_service();
        service = fallback.get();
    }
    return service->is_available() ? service : nullptr;
}

}  // namespace game
