#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <platform/HttpRequest.h>
#include <platform/HttpResult.h>

namespace platform {

// Asynchronous HTTP. Everything happens on the game's thread: send returns at once, and answers are
// delivered by poll, one completion at a time, as events between the game's other events.
class HttpClient {
public:
    using Done = std::function<void(HttpResponse)>;

    virtual ~HttpClient() = default;

    // Never calls done from inside send, even for a request refused outright (that one completes
    // with RequestFailed at the next poll). Ids are never 0.
    virtual uint64_t send(HttpRequest request, Done done) = 0;
    // done is never called for a cancelled request; unknown ids are ignored.
    virtual void cancel(uint64_t id) = 0;
    // Requests sent whose done has not run yet and that were not cancelled.
    virtual size_t in_flight() const = 0;
    // Waits at most max_wait_seconds for a request to finish, then runs the completions that have
    // arrived, on the caller's thread, one at a time.
    virtual void poll(double max_wait_seconds) = 0;
};

// libcurl's multi interface, no threads of our own; TLS peers verified; http and https only.
std::unique_ptr<HttpClient> make_curl_http_client();
// Every request completes at the next poll with CantConnect, as on a device with no network.
std::unique_ptr<HttpClient> make_offline_http_client();

}  // namespace platform
