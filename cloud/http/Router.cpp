/*
 * Picks the handler for a request by path prefix, in the order of registration, and falls back to
 * the health check and then to static files. Routes marked as API also get their CORS headers
 * here, so their handlers need not set them.
 */
#include "cloud/http/Router.h"

#include "cloud/http/GoogleErrors.h"

namespace velquor::cloud {

namespace {

void add_cors(Response& res) {
    res.set(http::field::access_control_allow_origin, "*");
    res.set(http::field::access_control_expose_headers, "Content-Type");
}

Response preflight(const Request& req) {
    Response res{http::status::no_content, 11};
    add_cors(res);
    res.set(http::field::access_control_allow_methods, "GET, POST, PATCH, DELETE, OPTIONS");
    auto asked = req.find(http::field::access_control_request_headers);
    res.set(http::field::access_control_allow_headers, asked != req.end()
                                                           ? std::string(asked->value())
                                                           : std::string("Content-Type, Authorization, X-Goog-Api-Key, X-Firebase-Locale"));
    res.set(http::field::access_control_max_age, "3600");
    return res;
}

}  // namespace

// Only the handler's address is kept, so it must outlive the router. The list has no lock: add
// routes before open().
void Router::add(std::string prefix, RequestHandler& handler, bool api) { _routes.push_back({std::move(prefix), &handler, api}); }

void Router::handle(const RequestContext& ctx, Reply reply) {
    // The acquire pairs with the release in open(), so a thread that sees true also sees the
    // routes added before it.
    if (!_open.load(std::memory_order_acquire)) return reply(plain_error(http::status::service_unavailable, "Starting"));
    for (const auto& route : _routes) {
        // A plain string comparison, not by segment: "/v1" would also take "/v1beta/x".
        if (!ctx.path.starts_with(route.prefix)) continue;
        if (!route.api) return route.handler->handle(ctx, std::move(reply));
        if (ctx.request.method() == http::verb::options) return reply(preflight(ctx.request));
        // The reply is wrapped rather than the call, so the headers are added even when the
        // handler answers later.
        return route.handler->handle(ctx, [reply = std::move(reply)](Response res) {
            add_cors(res);
            reply(std::move(res));
        });
    }
    if (ctx.path == "/health") {
        bool ok = !_health || _health();
        return reply(json_response(ok ? http::status::ok : http::status::service_unavailable, {{"status", ok ? "ok" : "unavailable"}}));
    }
    reply(_files.serve(ctx));
}

}  // namespace velquor::cloud
