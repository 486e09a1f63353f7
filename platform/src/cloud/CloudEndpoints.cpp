#include <platform/CloudEndpoints.h>

#include <platform/Browser.h>

#include "UrlText.h"

#ifdef __EMSCRIPTEN__
#include <platform/WebPlatform.h>
#endif

#ifndef VELQUOR_AUTH_URL
#define VELQUOR_AUTH_URL ""
#endif
#ifndef VELQUOR_FIRESTORE_URL
#define VELQUOR_FIRESTORE_URL ""
#endif
#ifndef VELQUOR_FIREBASE_PROJECT_ID
#define VELQUOR_FIREBASE_PROJECT_ID "demo-velquor"
#endif
// Empty: the project has no key of its own (an emulator or velquor-cloud without --api-key).
#ifndef VELQUOR_FIREBASE_API_KEY
#define VELQUOR_FIREBASE_API_KEY ""
#endif

namespace platform {

namespace {

std::string without_trailing_slash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

bool is_loopback_host(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

// The host of "host:port", "[v6]:port" or "host", without the port.
std::string_view host_of(std::string_view authority) {
    if (authority.starts_with("[")) {
        const size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view{} : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.rfind(':'));
}

}  // namespace

CloudSettings CloudSettings::from_build() {
    CloudSettings s;
    s.auth_url = without_trailing_slash(VELQUOR_AUTH_URL);
    s.firestore_url = without_trailing_slash(VELQUOR_FIRESTORE_URL);
    s.project_id = VELQUOR_FIREBASE_PROJECT_ID;
    s.api_key = VELQUOR_FIREBASE_API_KEY;
#ifdef __EMSCRIPTEN__
    // The page came from velquor-cloud, which answers the account and document requests as well.
    if (s.auth_url.empty() || s.firestore_url.empty()) {
        const std::string origin = page_origin();  // empty off a page: Google's hosts, as natively
        if (s.auth_url.empty()) s.auth_url = origin;
        if (s.firestore_url.empty()) s.firestore_url = origin;
    }
#endif
    return s;
}

void CloudSettings::apply_environment(const std::function<const char*(const char*)>& get, std::string* problem) {
    auto take = [&](const char* name, std::string& root) {
        const char* value = get(name);
        if (!value || !*value) return;
        std::string r = emulator_root(value);
        if (r.empty()) {
            if (problem) *problem += std::string(name) + " must be host:port on a loopback host (127.0.0.1, localhost or [::1]). ";
            return;
        }
        root = std::move(r);
    };
    take("FIREBASE_AUTH_EMULATOR_HOST", auth_url);
    take("FIRESTORE_EMULATOR_HOST", firestore_url);
}

CloudEndpoints CloudEndpoints::from(const CloudSettings& s) {
    CloudEndpoints e;
    e.project_id = s.project_id;
    e.api_key = s.api_key;
    const std::string auth = without_trailing_slash(s.auth_url);
    const std::string store = without_trailing_slash(s.firestore_url);
    // Google's hosts carry the service's name as the host; the emulators carry it as the first segment.
    e.identity_toolkit = auth.empty() ? "https://identitytoolkit.googleapis.com/v1" : auth + "/identitytoolkit.googleapis.com/v1";
    e.secure_token = auth.empty() ? "https://securetoken.googleapis.com/v1/token" : auth + "/securetoken.googleapis.com/v1/token";
    e.documents = (store.empty() ? std::string("https://firestore.googleapis.com") : store) + "/v1/projects/" +
                  percent_encode(s.project_id) + "/databases/(default)/documents";
    return e;
}

bool is_allowed_cloud_root(std::string_view url) {
    if (!is_browsable_url(url)) return false;
    const bool https = url.starts_with("https://");
    if (!https && !url.starts_with("http://")) return false;
    std::string_view rest = url.substr(https ? 8 : 7);
    const size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    if (end != std::string_view::npos) {
        // A path prefix is fine (a server behind a proxy); a query or fragment would break every address.
        if (rest.find_first_of("?#") != std::string_view::npos) return false;
    }
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    const std::string_view host = host_of(authority);
    if (host.empty()) return false;
    return https || is_loopback_host(host);
}

std::string emulator_root(std::string_view host_port) {
    if (host_port.empty() || host_port.find_first_of("/?#@ \t\r\n") != std::string_view::npos) return {};
    const size_t colon = host_port.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == host_port.size()) return {};
    for (char c : host_port.substr(colon + 1))
        if (c < '0' || c > '9') return {};
    std::string root = "http://" + std::string(host_port);
    return is_allowed_cloud_root(root) ? root : std::string{};
}

}  // namespace platform
