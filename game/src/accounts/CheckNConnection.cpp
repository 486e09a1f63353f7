/*
 * Probes one web address at a fixed period and turns each result into a signal that tells
 * listeners whether the network can be reached. The constructor settles the address and starts a
 * chain of timers, in which each tick arms the next and then sends a probe unless one is still
 * out. The answer is sorted into a few outcomes, which decide the signal. A generation number ends
 * old timer chains after a stop, and a weak life token keeps late callbacks from touching a
 * destroyed object.
 */
#include "game/accounts/CheckNConnection.h"

#include "engine/SceneTree.h"
#include "platform/Browser.h"
#include "platform/Console.h"
#include "platform/HttpClient.h"

namespace game {

using platform::HttpResult;

bool is_allowed_probe_url(std::string_view url) {
    if (!platform::is_browsable_url(url)) return false;
    if (url.starts_with("https://")) return true;
    if (!url.starts_with("http://")) return false;
    std::string_view authority = url.substr(7);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Without this, "localhost:80@other" would be cut at its colon and read as localhost, although
    // the host is the name after the @.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // A bracketed IPv6 host has colons of its own, so it is cut at the bracket; the search for the
    // last colon would split "[::1]" in the middle.
    if (host.starts_with("[")) {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(0, close + 1);
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    // Plain http leaves the machine only as a loopback address; the site itself is https.
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// Results not listed here become None, which raises no signal: listeners hear nothing until a
// later probe gives a clearer answer.
ProbeOutcome probe_outcome(HttpResult result) {
    switch (result) {
        case HttpResult::Success:
            return ProbeOutcome::Success;
        case HttpResult::TlsHandshakeError:
            return ProbeOutcome::SslHandshake;
        case HttpResult::ChunkedBodySizeMismatch:
        case HttpResult::CantConnect:
        case HttpResult::CantResolve:
        case HttpResult::ConnectionError:
        case HttpResult::NoResponse:
        case HttpResult::BodySizeLimitExceeded:
        case HttpResult::RequestFailed:
        case HttpResult::DownloadFileCantOpen:
        case HttpResult::DownloadFileWriteError:
        case HttpResult::RedirectLimitReached:
        // A probe that ran out of time is a connection that failed, or the login screen would wait
        // without ever saying why.
        case HttpResult::Timeout:
            return ProbeOutcome::Failed;
        default:
            return ProbeOutcome::None;
    }
}

// An empty address is replaced silently by the default, a refused one with a console message. No
// probe goes out from here, so listeners have one period to connect before the first.
CheckNConnection::CheckNConnection(engine::SceneTree& tree, platform::HttpClient& http, platform::Console& console, std::string probe_url,
                                   double probe_timeout)
    : probe_timeout_seconds(probe_timeout), _tree(tree), _http(http), _console(console), _probe_url(std::move(probe_url)) {
    if (_probe_url.empty()) _probe_url = std::string(DEFAULT_PROBE_URL);
    if (!is_allowed_probe_url(_probe_url)) {
        _console.print("Probe address " + _probe_url + " refused (https, or http on a loopback host): probing " +
                       std::string(DEFAULT_PROBE_URL) + " instead.");
        _probe_url = std::string(DEFAULT_PROBE_URL);
    }
    start_check();
}

CheckNConnection::~CheckNConnection() {
    // A nonzero handle means a probe is still out.
    if (_probe) _http.cancel(_probe);
}

void CheckNConnection::start_check() {
    if (_checking) return;
    _checking = true;
    // A stop followed quickly by a start leaves the old timer pending. The new number makes that
    // timer give up when it fires; otherwise two chains would run side by side and double the
    // ticks.
    ++_generation;
    _schedule();
}

// Ends the timer chain but does not cancel a probe that is already out, so one more signal may
// follow.
void CheckNConnection::stop_check() {
    if (!_checking) return;
    _checking = false;
    ++_generation;
}

void CheckNConnection::_schedule() {
    auto timer = _tree.create_timer(PERIOD);
    std::weak_ptr<const char> life = _life;
    timer->timeout.connect([this, life, generation = _generation] {
        if (life.expired() || generation != _generation || !_checking) return;
        // Arming the next tick first keeps the rhythm independent of how long a probe takes or
        // whether this tick sends one.
        _schedule();
        _check_connection();
    });
}

void CheckNConnection::_check_connection() {
    // Ticks never queue probes: while one is out, a tick does nothing.
    if (_probe) return;
    platform::HttpRequest request;
    request.url = _probe_url;
    request.timeout_seconds = probe_timeout_seconds;
    request.max_redirects = 5;
    std::weak_ptr<const char> life = _life;
    _probe = _http.send(std::move(request), [this, life](platform::HttpResponse response) {
        if (life.expired()) return;
        // Cleared before the signals go out, so that the next tick is free to probe again.
        _probe = 0;
        on_request_result(response.result);
    });
}

void CheckNConnection::on_request_result(HttpResult result) {
    switch (probe_outcome(result)) {
        case ProbeOutcome::Success:
            connection_success.emit();
            break;
        case ProbeOutcome::Failed:
            error_connection_failed.emit(static_cast<int>(result), std::string(platform::http_result_name(result)));
            break;
        case ProbeOutcome::SslHandshake:
            error_ssl_handshake.emit();
            break;
        case ProbeOutcome::None:
            break;
    }
}

}  // namespace game
