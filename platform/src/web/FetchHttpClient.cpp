// HTTP on the browser's XMLHttpRequest, driven straight from here rather than through Emscripten's fetch
// library (which also opens an IndexedDB of its own at every start, for a cache this client never
// uses). The browser follows redirects itself, so max_redirects cannot be honoured here; every other
// field of a request is.
#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>

#include "CompletionQueue.h"
#include "platform/WebPlatform.h"

// One exchange in flight, id as a number: its answer comes back through velquor_http_done, a
// cancelled one never does. Any failure to start it is an answer with status 0, as a refused connection.
EM_JS(void, velquor_http_send, (double id, const char* method, const char* url, const char* const* headers, const char* body, int body_size, int timeout_ms), {
    var flights = Module.__velquorHttp || (Module.__velquorHttp = {});
    var xhr = new XMLHttpRequest();
    flights[id] = xhr;
    var finish = function() {
        if (flights[id] !== xhr) return;
        delete flights[id];
        var status = xhr.status | 0;
        var data = status && xhr.response ? new Uint8Array(xhr.response) : new Uint8Array(0);
        var raw = status ? xhr.getAllResponseHeaders() || "" : "";
        var size = lengthBytesUTF8(raw) + 1;
        var dataPtr = Module._velquor_http_alloc(data.length + 1);
        var rawPtr = Module._velquor_http_alloc(size);
        HEAPU8.set(data, dataPtr);
        stringToUTF8(raw, rawPtr, size);
        Module._velquor_http_done(id, status, dataPtr, data.length, rawPtr);
    };
    try {
        xhr.open(UTF8ToString(method), UTF8ToString(url), true);
        xhr.responseType = 'arraybuffer';
        if (timeout_ms > 0) xhr.timeout = timeout_ms;
        for (var i = 0; HEAPU32[(headers >> 2) + i]; i += 2)
            xhr.setRequestHeader(UTF8ToString(HEAPU32[(headers >> 2) + i]), UTF8ToString(HEAPU32[(headers >> 2) + i + 1]));
        xhr.onload = xhr.onerror = xhr.ontimeout = finish;
        xhr.send(body_size > 0 ? HEAPU8.slice(body, body + body_size) : null);
    } catch (e) {
        setTimeout(finish, 0);
    }
});

EM_JS(void, velquor_http_cancel, (double id), {
    var flights = Module.__velquorHttp || {};
    var xhr = flights[id];
    delete flights[id];
    if (xhr) xhr.abort();
});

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
            velquor_http_cancel(static_cast<double>(id));
            owners().erase(id);
        }
    }

    // The answer of exchange id, from the page; the client that sent it is gone when it is not listed.
    static void answer(uint64_t id, int status, char* data, size_t size, char* raw_headers) {
        auto it = owners().find(id);
        if (it != owners().end()) it->second->_complete(id, status, data, size, raw_headers);
        std::free(data);
        std::free(raw_headers);
    }

    uint64_t send(HttpRequest request, Done done) override {
        // Numbered across every client, so that an answer finds the one that asked.
        static uint64_t last_id = 0;
        const uint64_t id = ++last_id;
        if (!is_http_url(request.url) || request.method.empty()) {
            HttpResponse refused;
            refused.result = HttpResult::RequestFailed;
            _done.push(id, std::move(done), std::move(refused));
            _arrived_soon();
            return id;
        }
        Flight& f = _flights[id];
        f.done = std::move(done);
        f.request = std::move(request);
        f.started = std::chrono::steady_clock::now();
        owners()[id] = this;
        std::vector<const char*> headers;
        for (const auto& [name, value] : f.request.headers) {
            headers.push_back(name.c_str());
            headers.push_back(value.c_str());
        }
        headers.push_back(nullptr);
        const int timeout_ms = f.request.timeout_seconds > 0 ? static_cast<int>(f.request.timeout_seconds * 1000) : 0;
        velquor_http_send(static_cast<double>(id), f.request.method.c_str(), f.request.url.c_str(), headers.data(), f.request.body.data(),
                          static_cast<int>(f.request.body.size()), timeout_ms);
        return id;
    }

    void cancel(uint64_t id) override {
        if (_done.cancel(id)) return;
        auto it = _flights.find(id);
        if (it == _flights.end()) return;
        velquor_http_cancel(static_cast<double>(id));
        owners().erase(id);
        _flights.erase(it);
    }

    size_t in_flight() const override { return _flights.size() + _done.size(); }

    // The browser cannot block; answers have already been queued by the time the page gets here.
    void poll(double) override { _done.run(); }

private:
    struct Flight {
        Done done;
        HttpRequest request;
        std::chrono::steady_clock::time_point started;
    };

    static std::unordered_map<uint64_t, FetchHttpClient*>& owners() {
        static std::unordered_map<uint64_t, FetchHttpClient*> map;
        return map;
    }

    void _complete(uint64_t id, int status, const char* data, size_t size, const char* raw_headers) {
        owners().erase(id);
        auto it = _flights.find(id);
        if (it == _flights.end()) return;
        Flight& f = it->second;
        HttpResponse response;
        if (status == 0) {
            // No answer at all: the browser does not say why, so a spent timeout is the only kind we can tell.
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - f.started).count();
            const bool timed_out = f.request.timeout_seconds > 0 && elapsed + 0.05 >= f.request.timeout_seconds;
            response.result = timed_out ? HttpResult::Timeout : HttpResult::CantConnect;
        } else if (size > f.request.body_limit) {
            response.result = HttpResult::BodySizeLimitExceeded;
        } else {
            response.result = HttpResult::Success;
            response.status = status;
            response.body.assign(data, size);
            response.headers = parse_headers(raw_headers);
        }
        Done done = std::move(f.done);
        _flights.erase(it);
        _done.push(id, std::move(done), std::move(response));
        _arrived_soon();
    }

    void _arrived_soon() {
        if (_arrived) _arrived();
    }

    std::function<void()> _arrived;
    std::unordered_map<uint64_t, Flight> _flights;
    CompletionQueue _done;
};

}  // namespace

std::unique_ptr<HttpClient> make_fetch_http_client(std::function<void()> arrived) {
    return std::make_unique<FetchHttpClient>(std::move(arrived));
}

}  // namespace platform

extern "C" {
EMSCRIPTEN_KEEPALIVE void* velquor_http_alloc(int size) { return std::malloc(size > 0 ? static_cast<size_t>(size) : 1); }
EMSCRIPTEN_KEEPALIVE void velquor_http_done(double id, int status, char* data, int size, char* raw_headers) {
    platform::FetchHttpClient::answer(static_cast<uint64_t>(id), status, data, size > 0 ? static_cast<size_t>(size) : 0, raw_headers);
}
}
