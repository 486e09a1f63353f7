#include "cloud/CloudServer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "cloud/http/AccessLog.h"
#include "cloud/auth/AccountActions.h"
#include "cloud/mail/AccountMail.h"
#include "cloud/auth/AccountsApi.h"
#include "cloud/auth/ActionPage.h"
#include "cloud/auth/Crypto.h"
#include "cloud/daily/DailyApi.h"
#include "cloud/documents/FirestoreApi.h"
#include "cloud/http/GoogleErrors.h"
#include "cloud/http/HttpServer.h"
#include "cloud/auth/IdTokenSigner.h"
#include "cloud/auth/KeyStore.h"
#include "cloud/mail/Mailer.h"
#include "cloud/mail/OutboxPage.h"
#include "cloud/auth/PasswordHasher.h"
#include "cloud/auth/RateLimiter.h"
#include "cloud/http/Router.h"
#include "cloud/auth/SecureTokenApi.h"
#include "cloud/storage/SqliteStorage.h"
#include "cloud/http/StaticFiles.h"

namespace velquor::cloud {

namespace {

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// One server per data directory: a second one would write the same database and mail beside it.
int lock_data_dir(const std::filesystem::path& dir) {
    auto file = dir / "velquor-cloud.lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw std::runtime_error("the data directory " + dir.string() + " is in use by another velquor-cloud");
    }
    return fd;
}

// A read-only or full data directory is found at start-up, not at the first sign-up.
void check_writable(const std::filesystem::path& dir) {
    auto probe = dir / ".write-check";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        std::string block(64 * 1024, '\0');
        ok = ::write(fd, block.data(), block.size()) == ssize_t(block.size()) && ::fsync(fd) == 0;
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    int error = errno;
    ::unlink(probe.c_str());
    if (!ok) throw std::runtime_error("the data directory " + dir.string() + " cannot be written: " + std::strerror(error));
}

bool has_room(const std::filesystem::path& dir) {
    struct statvfs st {};
    if (::statvfs(dir.c_str(), &st) != 0) return false;
    return (st.f_flag & ST_RDONLY) == 0 && uint64_t(st.f_bavail) * st.f_frsize >= (1u << 20);
}

// Raises the soft limit on open files to the hard limit; returns the limit in force.
size_t raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? size_t(1) << 20 : size_t(limit.rlim_cur);
}

// The public half of the token key, where Google publishes its own, so that other services can check
// our ID tokens.
class KeySetHandler : public RequestHandler {
public:
    explicit KeySetHandler(nlohmann::json keys) : _keys(std::move(keys)) {}
    void handle(const RequestContext&, Reply reply) override {
        auto res = json_response(http::status::ok, _keys);
        res.set(http::field::cache_control, "public, max-age=3600");
        reply(std::move(res));
    }

private:
    nlohmann::json _keys;
};

constexpr size_t HASH_QUEUE = 256;

}  // namespace

struct CloudServer::Parts {
    Settings settings;
    std::unique_ptr<AccessLog> log;
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<AccountStates> states;
    std::unique_ptr<IdTokenSigner> signer;
    std::unique_ptr<PasswordHasher> hasher;
    std::unique_ptr<RateLimiter> address_limiter;
    std::unique_ptr<RateLimiter> account_limiter;
    std::unique_ptr<Mailer> mailer;
    std::unique_ptr<AccountMail> mail;
    std::unique_ptr<AuthServices> services;
    std::unique_ptr<AccountActions> actions;
    std::unique_ptr<AccountsApi> accounts;
    std::unique_ptr<SecureTokenApi> tokens;
    std::unique_ptr<FirestoreApi> firestore;
    std::unique_ptr<VerifierPool> verifier;
    std::unique_ptr<DailyApi> daily;
    std::unique_ptr<OutboxPage> outbox;
    std::unique_ptr<ActionPage> action_page;
    std::unique_ptr<KeySetHandler> key_set;
    std::unique_ptr<StaticFiles> files;
    std::unique_ptr<Router> router;
    std::unique_ptr<HttpServer> http;
    int lock_fd = -1;
    bool running = false;
};

CloudServer::CloudServer(Settings settings) : _parts(std::make_unique<Parts>()) { _parts->settings = std::move(settings); }

CloudServer::~CloudServer() {
    stop();
    if (_parts->lock_fd >= 0) ::close(_parts->lock_fd);
}

const Settings& CloudServer::settings() const { return _parts->settings; }

uint16_t CloudServer::port() const { return _parts->http ? _parts->http->port() : 0; }

void CloudServer::start() {
    auto& p = *_parts;
    auto& s = p.settings;
    crypto_init();
    prepare_private_dir(s.data_dir);
    if (!s.web_root.empty()) {
        // The web root is public: it must not hold the keys and the database, nor live inside them.
        std::error_code ec1, ec2;
        auto data = std::filesystem::canonical(s.data_dir, ec1);
        auto web = std::filesystem::canonical(s.web_root, ec2);
        if (ec2) throw std::runtime_error("the web root " + s.web_root.string() + " cannot be opened: " + ec2.message());
        auto inside = [](const std::filesystem::path& outer, const std::filesystem::path& inner) {
            auto o = outer.string(), i = inner.string();
            return i == o || i.starts_with(o.ends_with('/') ? o : o + "/");
        };
        if (!ec1 && (inside(data, web) || inside(web, data)))
            throw std::runtime_error("the data directory " + data.string() + " and the web root " + web.string() +
                                     " must be apart: one lies inside the other");
    }
    check_writable(s.data_dir);
    p.lock_fd = lock_data_dir(s.data_dir);
    prepare_private_dir(s.data_dir / "keys");
    auto secret = load_or_create_secret(s.data_dir / "keys" / "id-token-ed25519.key", [] { return IdTokenSigner::generate_secret_key(); });
    p.signer = std::make_unique<IdTokenSigner>(std::move(secret), s.project, s.token_lifetime_s);
    // Created owner-only before SQLite opens it; its journal files take the same mode.
    auto db_file = s.data_dir / "velquor.sqlite3";
    if (int fd = ::open(db_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    p.storage = std::make_unique<SqliteStorage>(db_file, s.sync);
    p.states = std::make_unique<AccountStates>(*p.storage);
    p.hasher = std::make_unique<PasswordHasher>(s.hash_threads ? s.hash_threads : std::max(1u, cores() / 2), HASH_QUEUE);
    p.address_limiter = std::make_unique<RateLimiter>(s.address_attempts_per_minute, 60 * 1000);
    p.account_limiter = std::make_unique<RateLimiter>(s.account_failures_per_window, 15 * 60 * 1000);
    auto outbox_dir = s.data_dir / "outbox";
    if (s.smtp_url.empty()) {
        prepare_private_dir(outbox_dir);
        p.mailer = std::make_unique<OutboxMailer>(outbox_dir, s.smtp_from);
    } else {
        p.mailer = std::make_unique<SmtpMailer>(s.smtp_url, s.smtp_from);
    }
    p.log = std::make_unique<AccessLog>(s.access_log);
    p.files = std::make_unique<StaticFiles>(s.web_root);
    p.router = std::make_unique<Router>(*p.files);

    // The links in mail need the port, which is only known once bound when it was 0: bind first.
    HttpServerOptions http_options{s.bind, s.port, s.threads ? s.threads : cores(), s.max_body_bytes};
    // Every connection is a descriptor: take all the system allows, and keep some for the database, the
    // files served and the mail.
    size_t descriptors = raise_descriptor_limit();
    http_options.max_connections =
        std::max<size_t>(1, std::min<size_t>(s.max_connections, descriptors > 256 ? descriptors - 128 : descriptors / 2));
    http_options.idle_timeout = std::chrono::milliseconds(s.idle_timeout_ms);
    http_options.header_timeout = std::chrono::milliseconds(s.header_timeout_ms);
    http_options.body_timeout = std::chrono::milliseconds(s.body_timeout_ms);
    http_options.reuse_port = s.reuse_port;
    if (!s.trusted_proxy.empty()) http_options.trusted_proxy = boost::asio::ip::make_address(s.trusted_proxy);
    p.http = std::make_unique<HttpServer>(http_options, *p.router, *p.log);
    p.http->start();
    s.port = p.http->port();

    p.mail = std::make_unique<AccountMail>(s.link_base(), s.api_key);
    p.services = std::make_unique<AuthServices>(
        AuthServices{s, *p.storage, *p.hasher, *p.signer, *p.address_limiter, *p.account_limiter, *p.mailer, *p.mail, *p.states});
    p.actions = std::make_unique<AccountActions>(*p.services);
    p.accounts = std::make_unique<AccountsApi>(*p.services, *p.actions);
    p.tokens = std::make_unique<SecureTokenApi>(*p.services);
    p.firestore = std::make_unique<FirestoreApi>(s.project, *p.storage, *p.signer, *p.states, s.open_collections);
    p.outbox = std::make_unique<OutboxPage>(outbox_dir);
    p.action_page = std::make_unique<ActionPage>(*p.actions);
    p.key_set = std::make_unique<KeySetHandler>(p.signer->jwks());

    p.router->add("/identitytoolkit.googleapis.com/", *p.accounts, true);
    p.router->add("/securetoken.googleapis.com/", *p.tokens, true);
    p.router->add(std::string(FirestoreApi::PREFIX), *p.firestore, true);
    if (!s.verifier.empty())
        p.verifier = std::make_unique<VerifierPool>(s.verifier, s.verifiers ? s.verifiers : std::max(1u, cores() / 2), 4096);
    p.daily = std::make_unique<DailyApi>(*p.storage, *p.signer, *p.states, p.verifier.get(), s.daily_clock);
    p.router->add(std::string(DailyApi::PREFIX), *p.daily, true);
    p.router->add("/service_accounts/v1/jwk/securetoken@system.gserviceaccount.com", *p.key_set, true);
    // The outbox holds every code mailed: only when asked for, and then only to the local operator.
    if (s.outbox_page) p.router->add("/outbox", *p.outbox, false);
    p.router->add("/__/auth/action", *p.action_page, false);
    p.router->add("/emulator/action", *p.action_page, false);
    // Unhealthy when the database does not answer, a commit failed since the last that succeeded, or
    // the disk is all but full.
    p.router->set_health_check([storage = p.storage.get(), dir = s.data_dir] { return storage->healthy() && has_room(dir); });
    p.router->open();
    p.running = true;
}

void CloudServer::stop() {
    auto& p = *_parts;
    if (!p.running) return;
    p.running = false;
    // In this order, so that nothing is answered on a thread that is gone: no new requests; the hashes
    // still queued done; the writes still queued committed and answered; then the request threads,
    // once they have written those answers.
    p.http->stop_accepting();
    p.hasher->stop();
    // Runs being checked finish and queue their writes; those still waiting are answered unavailable.
    if (p.verifier) p.verifier->stop();
    p.storage->close();
    p.http->join();
    if (p.lock_fd >= 0) ::close(p.lock_fd);
    p.lock_fd = -1;
}

}  // namespace velquor::cloud
