#pragma once
// Sends each request to the part of the server that owns its path, with the same URL paths as the
// Firebase emulators: /identitytoolkit.googleapis.com/..., /securetoken.googleapis.com/..., /v1/projects/...
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "cloud/http/HttpMessage.h"
#include "cloud/http/StaticFiles.h"

namespace velquor::cloud {

class Router : public RequestHandler {
public:
    explicit Router(StaticFiles& files) : _files(files) {}

    // A handler answering every path that starts with prefix. The first registered prefix that matches wins.
    // api: the answers get the CORS headers a browser needs to call the API from another origin.
    void add(std::string prefix, RequestHandler& handler, bool api);
    void set_health_check(std::function<bool()> check) { _health = std::move(check); }
    // Until this is called every request is answered 503: the server binds its port before the parts that
    // need the port number exist, and no request may see the routes half built.
    void open() { _open.store(true, std::memory_order_release); }

    void handle(const RequestContext& context, Reply reply) override;

private:
    struct Route {
        std::string prefix;
        RequestHandler* handler;
        bool api;
    };
    StaticFiles& _files;
    std::vector<Route> _routes;
    std::function<bool()> _health;
    std::atomic<bool> _open{false};
};

}  // namespace velquor::cloud
