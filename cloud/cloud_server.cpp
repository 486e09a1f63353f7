/*
 * Builds the server's parts in order of dependence, runs them and stops them. start creates log,
 * files and router before the HTTP server that is given references to them; stop acts only after a
 * start that completed, and the destructor calls it too.
 */
#include "cloud/cloud_server.h"

#include <thread>

#include "cloud/access_log.h"
#include "cloud/crypto.h"
#include "cloud/http_server.h"
#include "cloud/router.h"
#include "cloud/static_files.h"

namespace velquor::cloud {

namespace {
// hardware_concurrency may return 0 when the count is unknown, and the server needs at least one
// thread.
unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }
}  // namespace

// Members are destroyed in reverse order, so http goes before the router, files and log it was
// built on. Keep that order when adding a part.
struct CloudServer::Parts {
  Settings settings;
  std::unique_ptr<AccessLog> log;
  std::unique_ptr<StaticFiles> files;
  std::unique_ptr<Router> router;
  std::unique_ptr<HttpServer> http;
  bool running = false;
};

CloudServer::CloudServer(Settings settings) : _parts(std::make_unique<Parts>()) {
  _parts->settings = std::move(settings);
}

CloudServer::~CloudServer() { stop(); }

const Settings& CloudServer::settings() const { return _parts->settings; }

uint16_t CloudServer::port() const { return _parts->http ? _parts->http->port() : 0; }

void CloudServer::start() {
  auto& p = *_parts;
  auto& s = p.settings;
  crypto_init();
  p.log = std::make_unique<AccessLog>(s.access_log);
  p.files = std::make_unique<StaticFiles>(s.web_root);
  p.router = std::make_unique<Router>(*p.files);
  HttpServerOptions http_options{s.bind, s.port, s.threads ? s.threads : cores(), s.max_body_bytes};
  p.http = std::make_unique<HttpServer>(http_options, *p.router, *p.log);
  p.http->start();
  // With port 0 in the settings the system picks a free port, so the real one is stored back for
  // settings() to report.
  s.port = p.http->port();
  // Set last: if anything above throws, stop has nothing to do.
  p.running = true;
}

void CloudServer::stop() {
  auto& p = *_parts;
  if (!p.running) return;
  p.running = false;
  p.http->stop();
}

}  // namespace velquor::cloud
