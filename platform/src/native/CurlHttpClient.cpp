// HTTP on libcurl's multi interface: every transfer advances inside poll, on the game's thread, so
// no answer can arrive between two of the game's events.
//
// libcurl is opened (dlopen) when a client first sends, not linked: a process that never goes online
// (an offline driver, a bot, most tests) does not load it and the thirty libraries it brings, whose
// relocation was most of the driver's start-up.
#include <platform/HttpClient.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include <curl/curl.h>

#include "../CompletionQueue.h"

namespace platform {

namespace {

// The part of libcurl used here, looked up once. ok is false when the library or a name is missing:
// then every request fails, as with no network stack.
struct CurlApi {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    bool ok = false;
};

const CurlApi& curl() {
    static const CurlApi api = [] {
        CurlApi a;
        // The library's ABI name (libcurl 7.16 and later), as the linker would have recorded it. Never
        // closed: libcurl's global state lives as long as the process.
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return a;
        bool all = true;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            all = all && fn;
        };
        find(a.global_init, "curl_global_init");
        find(a.global_cleanup, "curl_global_cleanup");
        find(a.multi_init, "curl_multi_init");
        find(a.multi_cleanup, "curl_multi_cleanup");
        find(a.multi_add_handle, "curl_multi_add_handle");
        find(a.multi_remove_handle, "curl_multi_remove_handle");
        find(a.multi_perform, "curl_multi_perform");
        find(a.multi_info_read, "curl_multi_info_read");
        find(a.multi_poll, "curl_multi_poll");
        find(a.easy_init, "curl_easy_init");
        find(a.easy_cleanup, "curl_easy_cleanup");
        find(a.easy_setopt, "curl_easy_setopt");
        find(a.easy_getinfo, "curl_easy_getinfo");
        find(a.slist_append, "curl_slist_append");
        find(a.slist_free_all, "curl_slist_free_all");
        a.ok = all;
        return a;
    }();
    return api;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

// libcurl's global state is reference counted (and thread-safe since 7.84), so each client holds
// one reference for its lifetime instead of the process doing it in main.
class CurlGlobal {
public:
    CurlGlobal() : _ok(curl().ok && curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    ~CurlGlobal() {
        if (_ok) curl().global_cleanup();
    }
    bool ok() const { return _ok; }

private:
    bool _ok;
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool is_http_url(std::string_view url) {
    auto starts_with_ci = [url](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return starts_with_ci("http://") || starts_with_ci("https://");
}

struct Transfer {
    uint64_t id = 0;
    HttpClient::Done done;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    HttpResponse response;
    size_t body_limit = 0;
    bool over_limit = false;
};

HttpResult result_of(CURLcode code, const Transfer& t) {
    switch (code) {
        case CURLE_OK:
            return HttpResult::Success;
        case CURLE_COULDNT_CONNECT:
            return HttpResult::CantConnect;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpResult::CantResolve;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return HttpResult::TlsHandshakeError;
        case CURLE_GOT_NOTHING:
            return HttpResult::NoResponse;
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpResult::RedirectLimitReached;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpResult::Timeout;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpResult::BodySizeLimitExceeded;
        case CURLE_WRITE_ERROR:
            return t.over_limit ? HttpResult::BodySizeLimitExceeded : HttpResult::RequestFailed;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
            return HttpResult::ConnectionError;
        // The body ended short of what the length or the chunk framing promised.
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
            return HttpResult::ChunkedBodySizeMismatch;
        default:
            return HttpResult::RequestFailed;
    }
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > t->body_limit) {
        t->over_limit = true;
        return 0;  // anything short of n aborts the transfer
    }
    t->response.body.append(data, n);
    return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Each answer of a redirect chain starts with its status line; keep the final answer's headers.
    if (line.substr(0, 5) == "HTTP/") {
        t->response.headers.clear();
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return n;
}

class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient() = default;

    ~CurlHttpClient() override {
        for (auto& [id, t] : _active) curl().multi_remove_handle(_multi.get(), t->easy.get());
    }

    uint64_t send(HttpRequest request, Done done) override {
        const uint64_t id = ++_last_id;
        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->done = std::move(done);
        t->body_limit = request.body_limit;
        // The library is opened by the first request, not by making the client.
        if (!_global) {
            _global.emplace();
            if (_global->ok()) _multi.reset(curl().multi_init());
        }
        if (!_multi || !is_http_url(request.url) || !configure(*t, request) ||
            curl().multi_add_handle(_multi.get(), t->easy.get()) != CURLM_OK) {
            fail_later(*t);
            return id;
        }
        _active.emplace(id, std::move(t));
        return id;
    }

    void cancel(uint64_t id) override {
        if (auto it = _active.find(id); it != _active.end()) {
            curl().multi_remove_handle(_multi.get(), it->second->easy.get());
            _active.erase(it);
            return;
        }
        _done.cancel(id);
    }

    size_t in_flight() const override { return _active.size() + _done.size(); }

    void poll(double max_wait_seconds) override {
        using clock = std::chrono::steady_clock;
        const auto deadline =
            clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(std::max(0.0, max_wait_seconds)));
        for (;;) {
            advance();
            if (!_done.empty() || _active.empty()) break;
            const double left = std::chrono::duration<double>(deadline - clock::now()).count();
            if (left <= 0) break;
            const int ms = static_cast<int>(std::min(std::ceil(left * 1000.0), double(INT_MAX)));
            curl().multi_poll(_multi.get(), nullptr, 0, ms, nullptr);
        }
        _done.run();
    }

private:
    bool configure(Transfer& t, const HttpRequest& request) {
        t.easy.reset(curl().easy_init());
        CURL* e = t.easy.get();
        if (!e) return false;
        bool ok = true;
        auto set = [&ok](CURLcode rc) { ok = ok && rc == CURLE_OK; };

        set(curl().easy_setopt(e, CURLOPT_URL, request.url.c_str()));
        // Checked above already; repeated here so that redirects cannot leave http and https either.
        set(curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
        set(curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
        set(curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
        set(curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
        set(curl().easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(&t)));
        set(curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body));
        set(curl().easy_setopt(e, CURLOPT_WRITEDATA, static_cast<void*>(&t)));
        set(curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header));
        set(curl().easy_setopt(e, CURLOPT_HEADERDATA, static_cast<void*>(&t)));
        set(curl().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""));
        // Refuses an announced oversize body before any of it is read.
        set(curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.body_limit)));

        if (request.timeout_seconds > 0) {
            const long ms = std::max(1L, static_cast<long>(std::llround(request.timeout_seconds * 1000.0)));
            set(curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, ms));
        }
        if (request.max_redirects > 0) {
            set(curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
            set(curl().easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects)));
        }

        const std::string& method = request.method;
        if (method == "GET" && request.body.empty()) {
            set(curl().easy_setopt(e, CURLOPT_HTTPGET, 1L));
        } else if (method == "HEAD") {
            set(curl().easy_setopt(e, CURLOPT_NOBODY, 1L));
        } else {
            set(curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
            set(curl().easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str()));
            if (method != "POST") set(curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str()));
        }

        curl_slist* list = nullptr;
        bool has_expect = false;
        for (const auto& [name, value] : request.headers) {
            if (name.empty() || name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
                ok = false;  // a header that would split the request
                continue;
            }
            if (equal_ignoring_case(name, "Expect")) has_expect = true;
            // curl sends "Name;" as a header with an empty value; "Name:" would remove it.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            curl_slist* grown = curl().slist_append(list, line.c_str());
            if (!grown) {
                ok = false;
                break;
            }
            list = grown;
        }
        // A 100-continue round trip only adds latency for the small bodies we send.
        if (!has_expect) {
            if (curl_slist* grown = curl().slist_append(list, "Expect:")) list = grown;
        }
        t.headers.reset(list);
        set(curl().easy_setopt(e, CURLOPT_HTTPHEADER, t.headers.get()));
        return ok;
    }

    void fail_later(Transfer& t) {
        HttpResponse response;
        response.result = HttpResult::RequestFailed;
        _done.push(t.id, std::move(t.done), std::move(response));
    }

    // Runs the transfers as far as they go without waiting and queues the finished ones.
    void advance() {
        if (_active.empty()) return;
        int running = 0;
        curl().multi_perform(_multi.get(), &running);
        int left = 0;
        while (CURLMsg* msg = curl().multi_info_read(_multi.get(), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            void* user = nullptr;
            curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &user);
            const CURLcode code = msg->data.result;  // msg is invalid after the handle is removed
            auto it = _active.find(static_cast<Transfer*>(user)->id);
            if (it == _active.end()) continue;
            Transfer& t = *it->second;
            HttpResponse response = std::move(t.response);
            response.result = result_of(code, t);
            if (response.result == HttpResult::Success) {
                curl().easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
            } else {
                // Half an answer is no answer.
                response.status = 0;
                response.headers.clear();
                response.body.clear();
            }
            curl().multi_remove_handle(_multi.get(), t.easy.get());
            _done.push(t.id, std::move(t.done), std::move(response));
            _active.erase(it);
        }
    }

    std::optional<CurlGlobal> _global;  // made by the first send
    std::unique_ptr<CURLM, MultiDeleter> _multi;
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> _active;
    CompletionQueue _done;
    uint64_t _last_id = 0;
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_http_client() { return std::make_unique<CurlHttpClient>(); }

}  // namespace platform
