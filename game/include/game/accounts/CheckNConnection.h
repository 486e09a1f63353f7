#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Signal.h"
#include "platform/HttpResult.h"

#ifndef VELQUOR_PROBE_URL
#define VELQUOR_PROBE_URL "https://velquor.example/"
#define VELQUOR_PROBE_URL_UNSET 1
#endif

namespace engine {
class SceneTree;
}
namespace platform {
class Console;
class HttpClient;
}  // namespace platform

namespace game {

// The game's own web site, probed for connectivity; a build setting that --probe-url replaces.
inline constexpr std::string_view DEFAULT_PROBE_URL = VELQUOR_PROBE_URL;
// True when the build names no probe address: a client that knows where it was served from asks there.
#ifdef VELQUOR_PROBE_URL_UNSET
inline constexpr bool PROBE_URL_UNSET = true;
#else
inline constexpr bool PROBE_URL_UNSET = false;
#endif

// https for any host; http only for a loopback host (a local server in tests and development).
bool is_allowed_probe_url(std::string_view url);

// The event a probe's result kind raises.
enum class ProbeOutcome { Success, Failed, SslHandshake, None };
ProbeOutcome probe_outcome(platform::HttpResult result);

// Can the game's web site be reached right now? While a check is on, one probe every 3 seconds, and
// each completed probe becomes one event. One per game, alive from start-up to exit.
class CheckNConnection {
public:
    static constexpr double PERIOD = 3.0;
    static constexpr double PROBE_TIMEOUT = 10.0;

    CheckNConnection(engine::SceneTree& tree, platform::HttpClient& http, platform::Console& console, std::string probe_url,
                     double probe_timeout_seconds = PROBE_TIMEOUT);

    // How long one probe may take before it counts as failed: a setting of the platform.
    const double probe_timeout_seconds;
    ~CheckNConnection();

    engine::Signal<> connection_success;
    engine::Signal<int, std::string> error_connection_failed;
    engine::Signal<> error_ssl_handshake;

    // Checking starts at once when the game starts; start_check leaves a running countdown alone.
    void start_check();
    void stop_check();
    bool checking() const { return _checking; }
    bool probe_outstanding() const { return _probe != 0; }
    const std::string& probe_url() const { return _probe_url; }

    void on_request_result(platform::HttpResult result);

private:
    void _check_connection();
    void _schedule();

    engine::SceneTree& _tree;
    platform::HttpClient& _http;
    platform::Console& _console;
    std::string _probe_url;
    bool _checking = false;
    uint64_t _generation = 0;  // a stopped countdown's pending expiry belongs to an older generation
    uint64_t _probe = 0;       // the outstanding request, 0 when none
    std::shared_ptr<const char> _life = std::make_shared<const char>(0);
};

}  // namespace game
