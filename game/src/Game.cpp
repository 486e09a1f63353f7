#include "game/Game.h"

#include "game/shell/Main.h"

namespace game {

Game::Game(Platform platform, Content content)
    : _platform(std::move(platform)),
      _content(std::move(content)),
      _random(_platform.seed),
      _tree(*_platform.clock),
      _data_dir(_platform.data_dir),
      _global(_tree, _random, _console),
      _services{_global, _content, _random, _console, _data_dir, *_platform.http, *_platform.browser, *_platform.haptics} {
    _tree.set_service<Services>(&_services);
}

Game::~Game() {
    // Screens first: their destructors may still reach the services.
    _tree.set_root(nullptr);
    _tree.flush();
}

void Game::start() {
    _tree.run_event([&] { _tree.set_root(std::make_unique<Main>(_content)); });
}

void Game::back() {
    engine::InputEvent e;
    e.kind = engine::InputEvent::Kind::Back;
    _tree.input(std::move(e));
}

void Game::quit() {
    engine::InputEvent e;
    e.kind = engine::InputEvent::Kind::Quit;
    _tree.input(std::move(e));
}

void Game::key(const std::string& name, bool pressed) {
    engine::InputEvent e;
    e.kind = engine::InputEvent::Kind::Key;
    e.key = name;
    e.pressed = pressed;
    _tree.input(std::move(e));
}

void Game::touch(double x, double y, bool pressed) {
    engine::InputEvent e;
    e.kind = engine::InputEvent::Kind::Touch;
    e.x = x;
    e.y = y;
    e.pressed = pressed;
    _tree.input(std::move(e));
}

void Game::poll_network(double max_wait) {
    // Each answer's handler runs as its own event; flushing after the poll drains what they queued.
    _platform.http->poll(max_wait);
    _tree.flush();
}

}  // namespace game
