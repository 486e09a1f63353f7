#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/Game.h"
#include "render/dom/BrowserSink.h"
#include "render/dom/DomRenderer.h"

namespace web {

// The game in a page: the game, its DOM mirror, and the browser's loop driving its timers and network
// answers. Every entry point is one event; the page is brought up to date after each.
class WebApp {
public:
    WebApp(std::optional<uint64_t> seed, std::unique_ptr<const game::Content> content);
    ~WebApp();

    void start();

    void tap(uint64_t id);
    void toggle(uint64_t id);
    void slide(uint64_t id, double value);
    void type(uint64_t id, std::string text);
    void enter(uint64_t id);
    void blur(uint64_t id);
    void select_tab(uint64_t id, int index);
    void back();
    void key(const std::string& name, bool pressed);
    void touch(double x, double y, bool pressed);
    void resize(double width, double height);
    // The page is being hidden or closed: what the last inputs changed is kept now.
    void keep_now();

    size_t element_count() const { return _renderer.element_count(); }

private:
    void _after_event();
    void _input();
    void _arm_keep_timer();
    static void _on_keep_timer(void* self);
    void _arm_timer();
    void _schedule_poll();
    static void _on_timer(void* self);
    static void _on_poll(void* self);

    std::unique_ptr<game::Game> _game;
    render::dom::BrowserSink _sink;
    render::dom::DomRenderer _renderer;
    long _timer = 0;
    double _timer_due = 0;
    bool _poll_scheduled = false;
    // Inputs that come close together are one batch: the run is kept once the player stops for a
    // moment (or the page goes away), not after every tap.
    bool _batch_open = false;
    double _batch_started = 0;
    double _last_input = 0;
    long _keep_timer = 0;
    double _keep_timer_due = 0;
};

}  // namespace web
