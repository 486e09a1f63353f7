// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
#include "WebApp.h"

#include <algorithm>

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include "game/accounts/CheckNConnection.h"
#include "platform/WebPlatform.h"
#include "platform/RealClock.h"

// The address the page was served from, folder and all: the game's own site, whose root page the
// connectivity probe asks for (a build that names no probe address would otherwise ask a placeholder).
EM_JS(int, velquor_page_root, (char* out, int size), {
    var root = location.origin + location.pathname.replace(/[^/]*$/, "");
    if (location.origin === 'null' || lengthBytesUTF8(root) + 1 > size) return 0;
    stringToUTF8(root, out, size);
    return 1;
});

namespace web {

namespace {

// A batch of input ends once the player has left the game alone this long, and at the latest this long
// after it began; hiding or closing the page ends it at once.
constexpr double BATCH_QUIET_SECONDS = 1.0;
constexpr double BATCH_LONGEST_SECONDS = 5.0;

std::string page_root() {
    char buffer[2048];
    return velquor_page_root(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::unique_ptr<game::Game> make_game(std::optional<uint64_t> seed, std::unique_ptr<const game::Content> content, std::function<void()> arrived) {
    game::Platform p;
    p.clock = std::make_unique<platform::RealClock>();
    p.http = platform::make_fetch_http_client(std::move(arrived));
    p.browser = platform::make_web_browser();
    p.haptics = platform::make_web_haptics();
    p.data_dir = platform::DataDir::default_root();
    p.seed = seed;
    if (game::PROBE_URL_UNSET) p.probe_url = page_root();
    p.plugin = platform::make_web_cloud_plugin();
    return std::make_unique<game::Game>(std::move(p), std::move(content));
}

}  // namespace

WebApp::WebApp(std::optional<uint64_t> seed, std::unique_ptr<const game::Content> content)
    : _game(make_game(seed, std::move(content), [this] { _schedule_poll(); })),
      _sink("app"),
      _renderer(_game->tree(), _sink) {}

WebApp::~WebApp() {
    if (_timer) emscripten_clear_timeout(_timer);
    if (_keep_timer) emscripten_clear_timeout(_keep_timer);
}

void WebApp::start() {
    // Marks for the timing script: the screens built, then their elements on the page.
    EM_ASM({ performance.mark('velquor-start'); });
    _game->start();
    EM_ASM({ performance.mark('velquor-game-built'); });
    _after_event();
    EM_ASM({ performance.mark('velquor-page-built'); });
}

void WebApp::tap(uint64_t id) {
    _input();
    if (_renderer.tap(id)) _after_event();
}

void WebApp::toggle(uint64_t id) {
    _input();
    _renderer.toggle(id);
    _after_event();
    // The browser ticked the box itself; the model has the last word.
    _renderer.resync_input(id);
}

void WebApp::slide(uint64_t id, double value) {
    _input();
    _renderer.slide(id, value);
    _after_event();
    _renderer.resync_input(id);
}

void WebApp::type(uint64_t id, std::string text) {
    _input();
    _renderer.type(id, std::move(text));
    _after_event();
    _renderer.resync_input(id);
}

void WebApp::enter(uint64_t id) {
    _input();
    if (_renderer.enter(id)) _after_event();
}

void WebApp::blur(uint64_t id) {
    _input();
    if (_renderer.blur(id)) _after_event();
}

void WebApp::select_tab(uint64_t id, int index) {
    _input();
    if (_renderer.select_tab(id, index)) _after_event();
}

void WebApp::back() {
    _input();
    _game->back();
    _after_event();
}

void WebApp::key(const std::string& name, bool pressed) {
    _input();
    _game->key(name, pressed);
    _after_event();
}

void WebApp::touch(double x, double y, bool pressed) {
    _input();
    _game->touch(x, y, pressed);
    _after_event();
}

void WebApp::resize(double width, double height) {
    _game->resize(width, height);
    _after_event();
}

void WebApp::keep_now() {
    if (!_batch_open) return;
    _batch_open = false;
    if (_keep_timer) emscripten_clear_timeout(_keep_timer);
    _keep_timer = 0;
    _game->global().hold_keeping(false);
}

void WebApp::_input() {
    const double now = _game->clock().now();
    if (!_batch_open) {
        _batch_open = true;
        _batch_started = now;
        _game->global().hold_keeping(true);
    }
    _last_input = now;
}

void WebApp::_arm_keep_timer() {
    if (!_batch_open) return;
    const double due = std::min(_last_input + BATCH_QUIET_SECONDS, _batch_started + BATCH_LONGEST_SECONDS);
    // A timer already set for this moment or earlier looks again when it fires.
    if (_keep_timer && _keep_timer_due <= due) return;
    if (_keep_timer) emscripten_clear_timeout(_keep_timer);
    _keep_timer_due = due;
    _keep_timer = emscripten_set_timeout(&WebApp::_on_keep_timer, std::max(0.0, (due - _game->clock().now()) * 1000.0), this);
}

void WebApp::_on_keep_timer(void* self) {
    auto* app = static_cast<WebApp*>(self);
    app->_keep_timer = 0;
    const double due = std::min(app->_last_input + BATCH_QUIET_SECONDS, app->_batch_started + BATCH_LONGEST_SECONDS);
    if (app->_game->clock().now() + 0.001 < due) return app->_arm_keep_timer();
    app->keep_now();
}

void WebApp::_after_event() {
    _renderer.update();
    _arm_timer();
    _arm_keep_timer();
    if (_game->quit_requested()) {
        keep_now();
        // A page cannot end itself; closing works for windows a script opened, a fresh start elsewhere.
        EM_ASM({ if (Module.onVelquorQuit) Module.onVelquorQuit(); });
    }
}

void WebApp::_arm_timer() {
    auto due = _game->tree().next_timer_due();
    if (!due) return;
    if (_timer && _timer_due <= *due) return;
    if (_timer) emscripten_clear_timeout(_timer);
    _timer_due = *due;
    const double wait_ms = std::max(0.0, (*due - _game->clock().now()) * 1000.0);
    _timer = emscripten_set_timeout(&WebApp::_on_timer, wait_ms, this);
}

void WebApp::_on_timer(void* self) {
    auto* app = static_cast<WebApp*>(self);
    app->_timer = 0;
    app->_game->tree().run_due_timers();
    app->_after_event();
}

void WebApp::_schedule_poll() {
    if (_poll_scheduled) return;
    _poll_scheduled = true;
    emscripten_set_timeout(&WebApp::_on_poll, 0, this);
}

void WebApp::_on_poll(void* self) {
    auto* app = static_cast<WebApp*>(self);
    app->_poll_scheduled = false;
    app->_game->poll_network(0);
    app->_after_event();
}

}  // namespace web
