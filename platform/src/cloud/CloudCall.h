#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include <platform/CloudResult.h>
#include <platform/HttpClient.h>
#include <platform/Json.h>

namespace engine {
class SceneTree;
}

namespace platform {

// Sends the cloud clients' requests and tries again, after a pause that doubles each time, when the
// failure says the next try may succeed: any request whose connection never opened, and an idempotent
// one that got no answer or a "try later" status (429, 500, 502, 503, 504). Gives up after MAX_TRIES.
class CloudCall {
public:
    static constexpr int MAX_TRIES = 3;
    static constexpr double FIRST_PAUSE = 0.5;

    CloudCall(HttpClient& http, engine::SceneTree& tree);
    ~CloudCall();  // requests still out are cancelled; their done never runs
    CloudCall(const CloudCall&) = delete;
    CloudCall& operator=(const CloudCall&) = delete;

    void send(HttpRequest request, bool idempotent, std::function<void(HttpResponse)> done);
    // Runs fn after the current event, unless this is destroyed first.
    void later(std::function<void()> fn);

private:
    struct Attempt;
    void _try(const std::shared_ptr<Attempt>& attempt);

    HttpClient& _http;
    engine::SceneTree& _tree;
    std::unordered_set<uint64_t> _in_flight;
    std::shared_ptr<const char> _life = std::make_shared<const char>(0);
};

bool is_retryable(const HttpResponse& response, bool idempotent);

// The error an answer stands for. account_error reads the account service's message up to " : ";
// document_error keeps Firestore's status and message as they are.
CloudError transport_error(const HttpResponse& response);
CloudError account_error(const HttpResponse& response);
CloudError document_error(const HttpResponse& response);
CloudError cancelled_error();

// The answer's body as JSON when the request was answered with a 2xx status.
std::optional<Json> success_body(const HttpResponse& response);

}  // namespace platform
