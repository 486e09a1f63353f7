/*
 * Carries a request through up to MAX_TRIES tries and sorts its answer into JSON or a CloudError.
 * send wraps the request in a shared Attempt and _try hands it to the HTTP client; the answer then
 * either starts a scene-tree timer that leads back to _try or goes to the caller's done. The
 * callbacks hold _life weakly and do nothing once the CloudCall is gone.
 */
#include "CloudCall.h"

#include "engine/SceneTree.h"

namespace platform {

struct CloudCall::Attempt {
    HttpRequest request;
    bool idempotent = false;
    int tries = 0;
    double pause = FIRST_PAUSE;
    uint64_t id = 0;
    std::function<void(HttpResponse)> done;
};

CloudCall::CloudCall(HttpClient& http, engine::SceneTree& tree) : _http(http), _tree(tree) {}

CloudCall::~CloudCall() {
    for (uint64_t id : _in_flight) _http.cancel(id);
}

void CloudCall::send(HttpRequest request, bool idempotent, std::function<void(HttpResponse)> done) {
    auto a = std::make_shared<Attempt>();
    a->request = std::move(request);
    a->idempotent = idempotent;
    a->done = std::move(done);
    _try(a);
}

void CloudCall::later(std::function<void()> fn) {
    std::weak_ptr<const char> life = _life;
    _tree.call_deferred([life, fn = std::move(fn)] {
        if (!life.expired()) fn();
    });
}

void CloudCall::_try(const std::shared_ptr<Attempt>& a) {
    ++a->tries;
    std::weak_ptr<const char> life = _life;
    // The request is passed as a copy, so it is still whole for the next try.
    a->id = _http.send(a->request, [this, life, a](HttpResponse response) {
        if (life.expired()) return;
        _in_flight.erase(a->id);
        // When all three tries fail, the waits between them are 0.5 and 1 second.
        if (a->tries < MAX_TRIES && is_retryable(response, a->idempotent)) {
            auto timer = _tree.create_timer(a->pause);
            a->pause *= 2;
            timer->timeout.connect([this, life, a] {
                if (!life.expired()) _try(a);
            });
            return;
        }
        // Taken out of the attempt first, and no member is touched after the call, so done may
        // destroy this CloudCall.
        auto done = std::move(a->done);
        done(std::move(response));
    });
    // The id is known only once send returns, so the client must answer later, as
    // OfflineHttpClient does from poll.
    _in_flight.insert(a->id);
}

bool is_retryable(const HttpResponse& r, bool idempotent) {
    switch (r.result) {
        case HttpResult::Success:
            // Success means that an answer arrived, whatever its status, so the server's "try
            // later" statuses are sorted here.
            return idempotent && (r.status == 429 || r.status == 500 || r.status == 502 || r.status == 503 || r.status == 504);
        case HttpResult::CantConnect:
        case HttpResult::CantResolve:
            return true;  // nothing reached the server, so nothing can happen twice
        case HttpResult::Timeout:
        case HttpResult::ConnectionError:
        case HttpResult::NoResponse:
        case HttpResult::ChunkedBodySizeMismatch:
            return idempotent;
        default:
            return false;  // a refused request or an oversize answer stays as it is
    }
}

CloudError transport_error(const HttpResponse& r) {
    CloudError e;
    // Code 0 means no HTTP status arrived, which keeps a network failure apart from a refusal by
    // the service.
    e.code = 0;
    e.status = r.result == HttpResult::Timeout ? "DEADLINE_EXCEEDED" : "UNAVAILABLE";
    e.message = std::string(http_result_name(r.result));
    return e;
}

CloudError cancelled_error() { return CloudError{0, "CANCELLED", "CANCELLED"}; }

std::optional<Json> success_body(const HttpResponse& r) {
    if (r.result != HttpResult::Success || r.status < 200 || r.status >= 300) return std::nullopt;
    return parse_json(r.body);
}

namespace {

// Google's error shape: {"error":{"code":400,"message":"…","status":"…"}}.
CloudError google_error(const HttpResponse& r) {
    if (r.result != HttpResult::Success) return transport_error(r);
    CloudError e;
    e.code = static_cast<int>(r.status);
    auto body = parse_json(r.body);
    const Json* error = nullptr;
    if (body && body->is_object()) {
        auto it = body->find("error");
        if (it != body->end() && it->is_object()) error = &*it;
    }
    if (error) {
        if (auto m = error->find("message"); m != error->end() && m->is_string()) e.message = m->get<std::string>();
        if (auto s = error->find("status"); s != error->end() && s->is_string()) e.status = s->get<std::string>();
    }
    // A 2xx answer gets here when its body was of no use to the caller.
    if (e.message.empty()) e.message = r.status >= 200 && r.status < 300 ? "BAD_ANSWER" : "HTTP_" + std::to_string(r.status);
    // Bounded: a peer's text ends up in console lines.
    if (e.message.size() > 300) e.message.resize(300);
    return e;
}

}  // namespace

CloudError account_error(const HttpResponse& r) {
    CloudError e = google_error(r);
    if (r.result == HttpResult::Success) {
        // "CODE : explanation" becomes "CODE", which callers can compare exactly.
        if (const size_t cut = e.message.find(" : "); cut != std::string::npos) e.message.resize(cut);
    }
    return e;
}

CloudError document_error(const HttpResponse& r) { return google_error(r); }

}  // namespace platform
