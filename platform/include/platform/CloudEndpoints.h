#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where the account service and the document database are, in the conventions Firebase users know.
// Each later source replaces an earlier one: the build settings, then FIREBASE_AUTH_EMULATOR_HOST and
// FIRESTORE_EMULATOR_HOST (host:port), then the program's own options. An empty address means Google's
// hosted services, except in the browser, where it means the page's own origin (velquor-cloud serves
// both the page and the services).
struct CloudSettings {
    // Roots laid out as the emulators and velquor-cloud lay them out ("http://127.0.0.1:9099"): the
    // account service under ROOT/identitytoolkit.googleapis.com and ROOT/securetoken.googleapis.com,
    // the document database under ROOT/v1.
    std::string auth_url;
    std::string firestore_url;
    std::string project_id;
    std::string api_key;  // not a secret (it names the project to Google), but never logged either

    // The build settings (VELQUOR_AUTH_URL, VELQUOR_FIRESTORE_URL, VELQUOR_FIREBASE_PROJECT_ID,
    // VELQUOR_FIREBASE_API_KEY). In the browser an empty address becomes the page's origin.
    static CloudSettings from_build();

    // Applies the two emulator variables found through get (getenv natively). A malformed or refused
    // value is left out and described in problem.
    void apply_environment(const std::function<const char*(const char*)>& get, std::string* problem);
};

// The full addresses the clients send to.
struct CloudEndpoints {
    std::string identity_toolkit;  // accounts:<op> follows ".../v1/"
    std::string secure_token;      // the token exchange itself
    std::string documents;         // ".../v1/projects/P/databases/(default)/documents"
    std::string project_id;
    std::string api_key;
    // How long one request may go unanswered before it ends as an error; 0: the clients' defaults.
    double timeout_seconds = 0;

    static CloudEndpoints from(const CloudSettings& settings);
};

// A root for CloudSettings: https for any host; plain http only for a loopback host, so that tokens
// never cross a network in the clear. No user name or password, query or fragment.
bool is_allowed_cloud_root(std::string_view url);

// "http://host:port" from an emulator variable's "host:port"; empty when it is not of that form.
std::string emulator_root(std::string_view host_port);

}  // namespace platform
