// A client for a device without a network: used when online features are switched off and in tests
// of how the game copes with being offline.
#include <platform/HttpClient.h>

#include "CompletionQueue.h"

namespace platform {

namespace {

class OfflineHttpClient : public HttpClient {
public:
    uint64_t send(HttpRequest, Done done) override {
        const uint64_t id = ++_last_id;
        HttpResponse response;
        response.result = HttpResult::CantConnect;
        _done.push(id, std::move(done), std::move(response));
        return id;
    }
    void cancel(uint64_t id) override { _done.cancel(id); }
    size_t in_flight() const override { return _done.size(); }
    void poll(double) override { _done.run(); }

private:
    CompletionQueue _done;
    uint64_t _last_id = 0;
};

}  // namespace

std::unique_ptr<HttpClient> make_offline_http_client() { return std::make_unique<OfflineHttpClient>(); }

}  // namespace platform
