#pragma once
// velquor-cloud's settings: every one can be given as a flag (--data-dir DIR or --data-dir=DIR) or as an
// environment variable (VELQUOR_CLOUD_DATA_DIR); a flag wins over the environment.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velquor::cloud {

enum class SyncMode { Normal, Full };

struct Settings {
    std::string bind = "127.0.0.1";
    uint16_t port = 8080;
    std::filesystem::path data_dir = "velquor-cloud-data";
    std::string project = "demo-velquor";
    // When empty any non-empty key is accepted, as the emulator does: a Firebase API key names a project
    // and is no secret.
    std::string api_key;
    std::string smtp_url;
    std::string smtp_from = "Velquor <noreply@velquor.invalid>";
    // Where the web client's built files are; empty serves a small placeholder page at /.
    std::filesystem::path web_root;
    // The address players' browsers reach this server at, for the links in e-mail.
    std::string public_url;
    unsigned threads = 0;       // 0: one per core
    unsigned hash_threads = 0;  // 0: half the cores, at least one
    size_t max_body_bytes = 1 << 20;
    SyncMode sync = SyncMode::Normal;
    std::string access_log = "-";  // "-" standard output, "off", or a file path
    // Sign-in and sign-up attempts per client address per minute, and failed sign-ins per account per
    // 15 minutes, before TOO_MANY_ATTEMPTS_TRY_LATER.
    unsigned address_attempts_per_minute = 60;
    unsigned account_failures_per_window = 10;
    unsigned token_lifetime_s = 3600;
    unsigned max_connections = 20000;
    // Waiting for a request, for its header once it has begun, and for its body.
    unsigned idle_timeout_ms = 30000;
    unsigned header_timeout_ms = 10000;
    unsigned body_timeout_ms = 60000;
    bool outbox_page = false;
    std::string trusted_proxy;  // empty: no X-Forwarded-For is believed
    bool reuse_port = false;
    // For the tests only, never from a flag: collections outside the rules where each account may write
    // documents named by its id with any fields, so that Firestore's semantics can be tested apart from
    // the shapes of the game's documents.
    std::vector<std::string> open_collections;
    // The daily challenge's checker (velquor-verify) and how many of it to keep running; empty: the one
    // beside velquor-cloud, else the daily challenge answers 503. 0 checkers: half the cores, at least one.
    std::filesystem::path verifier;
    unsigned verifiers = 0;
    // For the tests only, never from a flag: the daily challenge's clock (seconds since 1970); empty: the
    // system's.
    std::function<int64_t()> daily_clock;

    std::string link_base() const;
};

struct SettingsResult {
    std::optional<Settings> settings;
    std::string error;  // set when the arguments are wrong
    bool help = false;  // --help was asked for; usage() has the text
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
SettingsResult parse_settings(const std::vector<std::string>& args, const EnvLookup& env);
std::string settings_usage();

}  // namespace velquor::cloud
