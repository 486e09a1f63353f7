// HTTP on Emscripten's fetch (an XMLHttpRequest underneath). The browser follows redirects itself, so
// max_redirects cannot be honoured here; every other field of a request is.
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include "CompletionQueue.h"
#include "platform/WebPlatform.h"

namespace platform {

namespace {

bool is_http_url(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::vector<std::pair<std::string, std::string>> parse_headers(const std::string& raw) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find("\r\n", pos);
        if (end == std::string::npos) end = raw.size();
        std::string line = raw.substr(pos, end - pos);
        pos = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        out.emplace_back(line.substr(0, colon), line.substr(v));
    }
    return out;
}

class FetchHttpClient : public HttpClient {
public:
    explicit FetchHttpClient(std::function<void()> arrived) : _arrived(std::move(arrived)) {}

    ~FetchHttpClient() override {
        for (auto& [id, f] : _flights) {
            if (f.fetch) {
                f.fetch->userData = nullptr;
                emscripten_fetch_close(f.fetch);
            }
        }
    }

    uint64_t send(HttpRequest request, Done done) override {
        const uint64_t id = ++_last_id;
        if (!is_http_url(request.url) || request.method.empty()) {
            HttpResponse refused;
            refused.result = HttpResult::RequestFailed;
            _done.push(id, std::move(done), std::move(refused));
            _arrived_soon();
            return id;
        }
        Flight& f = _flights[id];
        f.id = id;
        f.owner = this;
        f.done = std::move(done);
        f.request = std::move(request);
        f.started = std::chrono::steady_clock::now();
        for (const auto& [name, value] : f.request.headers) {
            f.header_storage.push_back(name);
            f.header_storage.push_back(value);
        }
        for (const auto& s : f.header_storage) f.header_ptrs.push_back(s.c_str());
        f.header_ptrs.push_back(nullptr);

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, f.request.method.c_str(), sizeof(attr.requestMethod) - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.requestHeaders = f.header_ptrs.data();
        if (!f.request.body.empty()) {
            attr.requestData = f.request.body.data();
            attr.requestDataSize = f.request.body.size();
        }
        attr.timeoutMSecs = f.request.timeout_seconds > 0 ? static_cast<unsigned long>(f.request.timeout_seconds * 1000) : 0;
        attr.userData = &f;
        attr.onsuccess = &FetchHttpClient::_finished;
        attr.onerror = &FetchHttpClient::_finished;
        f.fetch = emscripten_fetch(&attr, f.request.url.c_str());
        return id;
    }

    void cancel(uint64_t id) override {
        if (_done.cancel(id)) return;
        auto it = _flights.find(id);
        if (it == _flights.end()) return;
        if (it->second.fetch) {
            it->second.fetch->userData = nullptr;
            emscripten_fetch_close(it->second.fetch);
        }
        _flights.erase(it);
    }

    size_t in_flight() const override { return _flights.size() + _done.size(); }

    // The browser cannot block; answers have already been queued by the time the page gets here.
    void poll(double) override { _done.run(); }

private:
    struct Flight {
        uint64_t id = 0;
        FetchHttpClient* owner = nullptr;
        Done done;
        HttpRequest request;
        std::chrono::steady_clock::time_point started;
        std::vector<std::string> header_storage;
        std::vector<const char*> header_ptrs;
        emscripten_fetch_t* fetch = nullptr;
    };

    static void _finished(emscripten_fetch_t* fetch) {
        auto* f = static_cast<Flight*>(fetch->userData);
        if (!f) {
            emscripten_fetch_close(fetch);
            return;
        }
        f->owner->_complete(*f, fetch);
    }

    void _complete(Flight& f, emscripten_fetch_t* fetch) {
        HttpResponse response;
        if (fetch->status == 0) {
            // No answer at all: the browser does not say why, so a spent timeout is the only kind we can tell.
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - f.started).count();
            const bool timed_out = f.request.timeout_seconds > 0 && elapsed + 0.05 >= f.request.timeout_seconds;
            response.result = timed_out ? HttpResult::Timeout : HttpResult::CantConnect;
        } else if (static_cast<size_t>(fetch->numBytes) > f.request.body_limit) {
            response.result = HttpResult::BodySizeLimitExceeded;
        } else {
            response.result = HttpResult::Success;
            response.status = fetch->status;
            response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
            const size_t length = emscripten_fetch_get_response_headers_length(fetch);
            std::string raw(length + 1, '\0');
            emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
            raw.resize(length);
            response.headers = parse_headers(raw);
        }
        const uint64_t id = f.id;
        Done done = std::move(f.done);
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);
        _flights.erase(id);
        _done.push(id, std::move(done), std::move(response));
        _arrived_soon();
    }

    void _arrived_soon() {
        if (_arrived) _arrived();
    }

    std::function<void()> _arrived;
    std::unordered_map<uint64_t, Flight> _flights;
    CompletionQueue _done;
    uint64_t _last_id = 0;
};

}  // namespace

std::unique_ptr<HttpClient> make_fetch_http_client(std::function<void()> arrived) {
    return std::make_unique<FetchHttpClient>(std::move(arrived));
}

}  // namespace platform
