#include "game/Game.h"

#include "game/shell/Splash.h"

namespace game {

namespace {

Platform with_defaults(Platform p) {
    if (!p.plugin) p.plugin = platform::make_desktop_cloud_plugin();
    return p;
}

}  // namespace

Game::Game(Platform platform, Content content) : Game(std::move(platform), std::make_unique<const Content>(std::move(content))) {}

Game::Game(Platform platform, std::unique_ptr<const Content> content)
    : _platform(with_defaults(std::move(platform))),
      _owned_content(std::move(content)),
      _content(*_owned_content),
      _random(_platform.seed),
      _tree(*_platform.clock),
      _data_dir(_platform.data_dir),
      _accounts(platform::make_firebase_account_client(*_platform.http, _tree, _data_dir, _platform.cloud)),
      _documents(platform::make_firestore_document_client(*_platform.http, _tree, *_accounts, _platform.cloud)),
      _auth(*_accounts, _console),
      _front(_tree),
      _global(_tree, _front, _random, _console),
      _player_data(_tree, _console, _data_dir, *_documents, _auth),
      _connection(_tree, *_platform.http, _console, _platform.probe_url, _platform.probe_timeout_seconds),
      _daily(_tree, _global, _front, _random, _data_dir, *_platform.http, *_accounts, _platform.cloud, _console, _content.shell),
      _services{_global,      _front,      _content,    _random, _console,   _data_dir,   *_platform.http,  *_platform.browser, *_platform.haptics,
                _player_data, _connection, _auth,   *_accounts, *_documents, *_platform.plugin, _daily, _platform.links} {
    _tree.set_service<Services>(&_services);
    _global.set_first_screen([this] { return std::make_unique<Splash>(_content); });
    _front.set_connection_monitor(_connection.connection_success);
    _global.set_keeping(_platform.keep_run);
}

Game::~Game() {
    // Screens first: their destructors may still reach the services.
    _tree.set_root(nullptr);
    _tree.flush();
}

void Game::start() {
    // A crash mid-save leaves its temporary beside the file it was replacing; nothing will finish it.
    for (const std::string& name : _data_dir.remove_stale_temporaries())
        _console.print("Removed " + name + ", left by a save that never finished.");
    // The screens are built on the kept run's facts, as when they are built again in the middle of one.
    _global.load_kept_run();
    _player_data.load_guest_profile();
    // Like the app: the splash screen, which hands over to the root screen at once.
    _tree.run_event([&] { _tree.set_root(std::make_unique<Splash>(_content)); });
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

void Game::resize(double width, double height) {
    _tree.run_event([&] { _tree.set_screen_size(width, height); });
}

void Game::poll_network(double max_wait) {
    // Each answer's handler runs as its own event; flushing after the poll drains what they queued.
    _platform.http->poll(max_wait);
    _tree.flush();
}

}  // namespace game
