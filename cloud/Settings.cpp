/*
 * Turns environment variables and command-line arguments into one Settings value, driven by a
 * single option table. Variables are applied first and arguments second to the same object, so a
 * later setter call overwrites an earlier one. Setters report a problem as text and success as an
 * empty string; the first problem ends the parse and no Settings is handed out. The help text is
 * built from the same table, so a new row brings its flag, its variable and its help together.
 */
#include "cloud/Settings.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <sstream>

namespace velquor::cloud {

namespace {

using Setter = std::function<std::string(Settings&, const std::string&)>;  // returns an error or ""

struct Option {
    const char* name;   // flag without the leading dashes; the variable is VELQUOR_CLOUD_ + upper case
    const char* value;  // "" for a switch, which takes no value (its variable: 1 or 0)
    const char* help;
    Setter set;
};

// Empty text counts as off, so a variable that is set but blank, or --reuse-port= with nothing
// after the sign, turns the switch off. The words are matched in lower case only: "True" is an
// error.
std::string switch_value(const std::string& v, bool& out) {
    if (v == "1" || v == "true" || v == "yes") {
        out = true;
    } else if (v == "0" || v == "false" || v == "no" || v.empty()) {
        out = false;
    } else {
        return "expects 1 or 0";
    }
    return "";
}

// The type and the range both limit the value: for the port, 70000 does not fit uint16_t and
// from_chars reports it, while 500 for threads fits unsigned but fails the maximum of 256.
template <typename T>
std::string parse_number(const std::string& text, T& out, T min, T max) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing text: "80x" parses as 80 but stops before the x. Empty text,
    // a leading space and a plus sign fail in from_chars itself.
    if (ec != std::errc{} || end != text.data() + text.size() || v < min || v > max)
        return "expects a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    // Written only after the checks, so a refused number leaves the setting as it was.
    out = v;
    return "";
}

// Built on the first call and kept until the program ends, which is what lets find_option return a
// pointer into it. The setters hold no state and write only to the Settings passed in. Row order
// is the order of the help text and of reading the variables.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"port", "N", "TCP port (default 8080)",
         [](Settings& s, const std::string& v) { return parse_number<uint16_t>(v, s.port, 0, 65535); }},
        {"bind", "ADDR", "address to listen on (default 127.0.0.1)",
         [](Settings& s, const std::string& v) {
             s.bind = v;
             // The empty value has already been stored here; that does no harm because
             // parse_settings drops the whole Settings on an error.
             return std::string(v.empty() ? "expects an address" : "");
         }},
        {"data-dir", "DIR", "database, keys and outbox (default ./velquor-cloud-data)",
         [](Settings& s, const std::string& v) {
             s.data_dir = v;
             return std::string(v.empty() ? "expects a folder" : "");
         }},
        {"project", "ID", "project id the tokens are issued for (default demo-velquor)",
         [](Settings& s, const std::string& v) {
             s.project = v;
             return std::string(v.empty() ? "expects an id" : "");
         }},
        {"api-key", "KEY", "API key requests must carry (default: any non-empty key)",
         [](Settings& s, const std::string& v) {
             // Empty is accepted and puts back the default of taking any non-empty key, so a flag
             // can undo a key set in the environment.
             s.api_key = v;
             return std::string();
         }},
        {"smtp-url", "URL", "send mail over SMTP (smtp:// or smtps://) instead of the outbox folder",
         [](Settings& s, const std::string& v) {
             s.smtp_url = v;
             return std::string();
         }},
        {"smtp-from", "ADDR", "sender of the mail",
         [](Settings& s, const std::string& v) {
             s.smtp_from = v;
             return std::string();
         }},
        {"web-root", "DIR", "folder of the built web client served at /",
         [](Settings& s, const std::string& v) {
             s.web_root = v;
             return std::string();
         }},
        {"public-url", "URL", "address used in e-mail links (default http://BIND:PORT)",
         [](Settings& s, const std::string& v) {
             s.public_url = v;
             return std::string();
         }},
        {"threads", "N", "request threads (default: one per core)",
         [](Settings& s, const std::string& v) { return parse_number<unsigned>(v, s.threads, 0, 256); }},
        {"hash-threads", "N", "password hashing threads (default: half the cores)",
         [](Settings& s, const std::string& v) { return parse_number<unsigned>(v, s.hash_threads, 0, 64); }},
        {"verifier", "FILE", "the daily challenge's checker (default: velquor-verify beside velquor-cloud)",
         [](Settings& s, const std::string& v) {
             s.verifier = v;
             return std::string();
         }},
        {"verifiers", "N", "daily challenge checkers kept running (default: half the cores)",
         [](Settings& s, const std::string& v) { return parse_number<unsigned>(v, s.verifiers, 0, 64); }},
        {"max-body", "BYTES", "largest request body (default 1048576)",
         [](Settings& s, const std::string& v) { return parse_number<size_t>(v, s.max_body_bytes, 1024, size_t{64} << 20); }},
        {"sync", "normal|full", "SQLite synchronous mode (default normal: survives a killed process)",
         [](Settings& s, const std::string& v) {
             if (v == "normal")
                 s.sync = SyncMode::Normal;
             else if (v == "full")
                 s.sync = SyncMode::Full;
             else
                 return std::string("expects normal or full");
             // Both returns build a std::string because a lambda without a declared return type
             // needs them to agree; a bare "" here would not compile.
             return std::string();
         }},
        {"access-log", "-|off|FILE", "one JSON line per request (default - : standard output)",
         [](Settings& s, const std::string& v) {
             s.access_log = v;
             return std::string();
         }},
        {"address-attempts", "N", "sign-in attempts per client address per minute (default 60)",
         [](Settings& s, const std::string& v) { return parse_number<unsigned>(v, s.address_attempts_per_minute, 1, 10000000); }},
        {"account-failures", "N", "failed sign-ins per account per 15 minutes (default 10)",
         [](Settings& s, const std::string& v) { return parse_number<unsigned>(v, s.account_failures_per_window, 1, 10000000); }},
        {"max-connections", "N", "open connections at most; the longest idle ones make room (default 20000)",
         [](Settings& s, const std::string& v) { return parse_number<unsigned>(v, s.max_connections, 1, 10000000); }},
        {"outbox-page", "", "serve the outbox at /outbox, to a loopback client that no proxy forwarded",
         [](Settings& s, const std::string& v) { return switch_value(v, s.outbox_page); }},
        {"trust-proxy", "ADDR", "the reverse proxy whose X-Forwarded-For names the client",
         [](Settings& s, const std::string& v) {
             boost::system::error_code ec;
             // The overload with an error code reports a bad address as a setting error instead of
             // throwing. Empty text is refused too, so this option is left out rather than set
             // blank.
             auto a = boost::asio::ip::make_address(v, ec);
             if (ec) return std::string("expects an IP address");
             // Stored as the parsed address prints, which CloudServer::start can parse again.
             s.trusted_proxy = a.to_string();
             return std::string();
         }},
        {"reuse-port", "", "let other processes listen on the same port (SO_REUSEPORT)",
         [](Settings& s, const std::string& v) { return switch_value(v, s.reuse_port); }},
    };
    return table;
}

// Example: data-dir becomes VELQUOR_CLOUD_DATA_DIR.
std::string env_name(const char* flag) {
    std::string out = "VELQUOR_CLOUD_";
    for (const char* p = flag; *p; ++p) out.push_back(*p == '-' ? '_' : static_cast<char>(std::toupper(*p)));
    return out;
}

// Matches the full name only, with no abbreviations; null means the option is unknown.
const Option* find_option(std::string_view name) {
    for (const auto& o : options())
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

// With port 0 the result is useful only after CloudServer::start has written the bound port back
// into the settings.
std::string Settings::link_base() const {
    // One trailing slash is dropped so that a path starting with a slash can be appended without
    // doubling it.
    if (!public_url.empty()) return public_url.back() == '/' ? public_url.substr(0, public_url.size() - 1) : public_url;
    // The wildcard addresses mean "listen everywhere" and cannot serve as a destination in a link,
    // so loopback takes their place.
    std::string host = bind == "0.0.0.0" || bind == "::" ? "127.0.0.1" : bind;
    // A colon marks an IPv6 address, which a URL needs in brackets to tell it from the port: ::1
    // becomes [::1].
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port);
}

// On success only settings is filled; on an error or a help request it stays empty, so callers
// must look at error and help before using it.
SettingsResult parse_settings(const std::vector<std::string>& args, const EnvLookup& env) {
    SettingsResult result;
    Settings s;
    for (const auto& o : options()) {
        auto name = env_name(o.name);
        // An unset variable leaves the default alone, while one set to empty text still reaches
        // the setter, which may refuse it.
        if (auto v = env(name)) {
            if (auto err = o.set(s, *v); !err.empty()) {
                result.error = name + " " + err;
                return result;
            }
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        }
        if (a.rfind("--", 0) != 0) {
            result.error = "unexpected argument " + a;
            return result;
        }
        std::string name = a.substr(2), value;
        bool has_value = false;
        // Splits at the first equals sign, so a value may contain more of them. The value is
        // copied out before the name is cut short, since both come from the same string.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            has_value = true;
        }
        const Option* o = find_option(name);
        if (!o) {
            result.error = "unknown option --" + name;
            return result;
        }
        // An empty placeholder marks a switch. A switch does not take the next argument: in
        // "--outbox-page 0" the 0 is then refused as unexpected, and only --outbox-page=0 turns it
        // off.
        if (!*o->value) {
            // A switch: present means on, unless --name=0.
            if (!has_value) value = "1";
        } else if (!has_value) {
            if (i + 1 >= args.size()) {
                result.error = "--" + name + " expects a value";
                return result;
            }
            // Takes the next argument as it stands, even one that begins with dashes, and moves
            // the index on so that the loop does not read it again as an option.
            value = args[++i];
        }
        if (auto err = o->set(s, value); !err.empty()) {
            result.error = "--" + name + " " + err;
            return result;
        }
    }
    result.settings = std::move(s);
    return result;
}

std::string settings_usage() {
    std::ostringstream out;
    out << "usage: velquor-cloud [options]\n\nEvery option can also be set through the environment variable shown.\n\n";
    for (const auto& o : options()) {
        // Pads the flag to 30 columns after an indent of 2, so help starts at column 32, where the
        // variable's name on the next line starts too. "--port N" has 8 characters and gets 22
        // spaces; a flag of 30 or more gets a single space.
        std::string flag = std::string("--") + o.name + (*o.value ? " " : "") + o.value;
        out << "  " << flag << std::string(flag.size() < 30 ? 30 - flag.size() : 1, ' ') << o.help << "\n"
            << std::string(32, ' ') << env_name(o.name) << "\n";
    }
    return out.str();
}

}  // namespace velquor::cloud
