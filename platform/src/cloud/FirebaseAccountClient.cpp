// The account service on the Identity Toolkit v1 and Secure Token REST protocols, as Firebase's own
// clients speak them, so that Google's hosted service, its emulator and velquor-cloud all answer it.
#include <platform/AccountClient.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include <platform/DataDir.h>

#include "CloudCall.h"
#include "UrlText.h"
#include "engine/SceneTree.h"

namespace platform {

namespace {

// Argon2id on a busy server takes a while; a sign-in still must not wait for ever.
constexpr double ACCOUNT_TIMEOUT = 20;
// The ID token is renewed this long before it runs out (or at half its life for short ones).
constexpr double REFRESH_MARGIN = 300;

// A missing member and one that is not text both give an empty string, which the callers treat as
// absent.
std::string text_member(const Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// expiresIn is text in the protocol ("3600"); a number is taken as well.
double seconds_member(const Json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return 0;
    const std::string s = it->get<std::string>();
    long long n = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be a positive number: "3600" gives 3600, while "3600s", "-5" and "0"
    // give 0, which the callers refuse as a lifetime.
    return ec == std::errc{} && ptr == s.data() + s.size() && n > 0 ? static_cast<double>(n) : 0;
}

// Only a 400 with one of these messages counts. Network failures and cancelled calls carry code 0,
// so they never cost the user a saved sign-in.
bool signs_out(const CloudError& e) {
    // The refresh token is no longer any good: the account must sign in again.
    return e.code == 400 && (e.message == "TOKEN_EXPIRED" || e.message == "USER_NOT_FOUND" || e.message == "USER_DISABLED" ||
                             e.message == "INVALID_REFRESH_TOKEN" || e.message == "MISSING_REFRESH_TOKEN");
}

struct SavedSignIn {
    std::string local_id, email, refresh_token;
};

// Only the refresh token is required. The uid may be empty, because the exchange brings the
// account's id anyway.
std::optional<SavedSignIn> parse_saved(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto j = parse_json(*text);
    if (!j || !j->is_object()) return std::nullopt;
    SavedSignIn s{text_member(*j, "uid"), text_member(*j, "email"), text_member(*j, "refresh_token")};
    if (s.refresh_token.empty()) return std::nullopt;
    return s;
}

// Holds at most one signed-in account in _current and renews its ID token when needed. Calls that
// need a token start at id_token, which answers from _current or goes through refresh and
// _exchange; password calls and the saved sign-in put their record in place with _become. Service
// answers pass through _guarded, so a sign_out while a request is out turns its answer into a
// cancelled error. The callbacks capture this directly, which holds because _call drops them when
// it is destroyed along with the client.
class FirebaseAccountClient final : public AccountClient {
public:
    FirebaseAccountClient(HttpClient& http, engine::SceneTree& tree, DataDir& data_dir, CloudEndpoints endpoints)
        : _call(http, tree), _tree(tree), _data_dir(data_dir), _e(std::move(endpoints)) {}

    void sign_up(const std::string& email, const std::string& password, Done<SignInRecord> done) override {
        Json body = {{"email", email}, {"password", password}, {"returnSecureToken", true}};
        // Not marked idempotent: if the answer got lost, the account may exist already, and a
        // second try would be refused because the address is taken.
        _password_call("signUp", std::move(body), false, std::move(done));
    }

    void sign_in(const std::string& email, const std::string& password, Done<SignInRecord> done) override {
        Json body = {{"email", email}, {"password", password}, {"returnSecureToken", true}};
        _password_call("signInWithPassword", std::move(body), true, std::move(done));
    }

    void sign_in_from_saved(Done<SignInRecord> done) override {
        auto saved = parse_saved(_data_dir.read(SAVED_SIGN_IN));
        if (!saved) {
            // A damaged file can never sign in; the answer is what the service gives a refresh without a token.
            if (has_saved()) remove_saved();
            _call.later([done = std::move(done)] { done(CloudError{400, "", "MISSING_REFRESH_TOKEN"}); });
            return;
        }
        // The email comes from the file, since _exchange only passes it through to the record.
        _exchange(saved->refresh_token, saved->email, [this, done = std::move(done)](CloudResult<SignInRecord> r) {
            if (r.ok()) {
                // The order matters: _write_saved writes only when _saved_uid matches _current.
                // The file is rewritten because the exchange may have brought a new refresh token.
                _become(r.value());
                _saved_uid = r.value().local_id;
                _write_saved();
            } else if (signs_out(r.error())) {
                remove_saved();  // the service will never take it again
            }
            done(std::move(r));
        });
    }

    void refresh(Done<SignInRecord> done) override {
        if (!_current) {
            _call.later([done = std::move(done)] { done(CloudError{400, "", "MISSING_REFRESH_TOKEN"}); });
            return;
        }
        // The first waiter starts the exchange; later ones only join the list, so the list must be
        // empty whenever no exchange is out.
        _refresh_waiters.push_back(std::move(done));
        if (_refresh_waiters.size() > 1) return;  // one exchange serves everyone waiting for it
        _exchange(_current->refresh_token, _current->email, [this, generation = _generation](CloudResult<SignInRecord> r) {
            // By now the list may hold waiters for a newer sign-in's own exchange, which this
            // answer must not touch.
            if (generation != _generation) return;  // sign_out has answered the waiters already
            if (r.ok()) {
                _become(r.value());
                // The file follows the new refresh token only if it belongs to this account; a
                // sign-in that was never saved stays unsaved.
                if (_saved_uid == r.value().local_id) _write_saved();
            } else if (signs_out(r.error())) {
                _current.reset();
                remove_saved();
            }
            // The list is emptied before the waiters run, so one that calls refresh again starts a
            // new exchange instead of joining a finished one.
            auto waiters = std::move(_refresh_waiters);
            _refresh_waiters.clear();
            for (auto& w : waiters) w(r);
        });
    }

    void send_verification_email(Done<Acknowledged> done) override {
        id_token([this, done = std::move(done)](CloudResult<std::string> token) mutable {
            if (!token.ok()) return done(token.error());
            Json body = {{"requestType", "VERIFY_EMAIL"}, {"idToken", token.value()}};
            // Not marked idempotent, as a repeat after a lost answer could send a second email.
            _account_call("sendOobCode", std::move(body), false, [done = std::move(done)](CloudResult<Json> r) {
                if (!r.ok()) return done(r.error());
                done(Acknowledged{});
            });
        });
    }

    // Needs no ID token, so it works while nobody is signed in.
    void send_password_reset(const std::string& email, Done<Acknowledged> done) override {
        Json body = {{"requestType", "PASSWORD_RESET"}, {"email", email}};
        _account_call("sendOobCode", std::move(body), false, [done = std::move(done)](CloudResult<Json> r) {
            if (!r.ok()) return done(r.error());
            done(Acknowledged{});
        });
    }

    void lookup(Done<AccountUserData> done) override {
        id_token([this, done = std::move(done)](CloudResult<std::string> token) mutable {
            if (!token.ok()) return done(token.error());
            _account_call("lookup", Json{{"idToken", token.value()}}, true, [done = std::move(done)](CloudResult<Json> r) {
                if (!r.ok()) return done(r.error());
                const Json& answer = r.value();
                auto users = answer.find("users");
                // An answer without a user gets the same message as an unknown account, so callers
                // have one case to handle.
                if (users == answer.end() || !users->is_array() || users->empty() || !users->front().is_object())
                    return done(CloudError{400, "", "USER_NOT_FOUND"});
                const Json& u = users->front();
                AccountUserData data;
                data.local_id = text_member(u, "localId");
                data.email = text_member(u, "email");
                auto v = u.find("emailVerified");
                // Anything but a plain true counts as not verified.
                data.email_verified = v != u.end() && v->is_boolean() && v->get<bool>();
                done(std::move(data));
            });
        });
    }

    void id_token(Done<std::string> done) override {
        if (!_current) {
            _call.later([done = std::move(done)] { done(CloudError{401, "UNAUTHENTICATED", "NOT_SIGNED_IN"}); });
            return;
        }
        const double left = _current->expires_at - _tree.now();
        // With a lifetime of 3600 seconds the margin is 300, so the token is renewed from 3300
        // seconds on; with 60 seconds it is 30. Without the half-life limit a token living under
        // 300 seconds would be renewed on every call.
        const double margin = std::min(REFRESH_MARGIN, _lifetime / 2);
        if (!_current->id_token.empty() && left > margin) {
            // Deferred although the token is at hand, so done does not run before id_token
            // returns. The token is copied now, as _current may be gone by then.
            _call.later([done = std::move(done), token = _current->id_token] { done(token); });
            return;
        }
        refresh([done = std::move(done)](CloudResult<SignInRecord> r) {
            if (!r.ok()) return done(r.error());
            done(r.value().id_token);
        });
    }

    // The pointer leads into _current: a later sign-in or refresh changes what it shows, and
    // signing out ends its validity.
    const SignInRecord* current() const override { return _current ? &*_current : nullptr; }

    bool has_saved() const override { return _data_dir.exists(SAVED_SIGN_IN); }

    // Also ties the file to the current account, so later refreshes keep it up to date.
    bool save() override {
        if (!_current) return false;
        _saved_uid = _current->local_id;
        return _write_saved();
    }

    bool remove_saved() override {
        // Cleared first, so that a refresh still on its way does not write the file back.
        _saved_uid.clear();
        _data_dir.remove(SAVED_SIGN_IN);
        // Reports whether the file is gone, so removing one that never existed succeeds.
        return !_data_dir.exists(SAVED_SIGN_IN);
    }

    // Leaves the saved file on disk, where sign_in_from_saved can still use it; forgetting the
    // account for good takes remove_saved as well.
    void sign_out() override {
        _current.reset();
        _saved_uid.clear();
        ++_generation;
        auto waiters = std::move(_refresh_waiters);
        _refresh_waiters.clear();
        // The waiters are answered here because the exchange's own callback returns early once the
        // generation has changed. Deferring them keeps their code from running in the middle of
        // sign_out.
        for (auto& w : waiters) _call.later([w = std::move(w)] { w(cancelled_error()); });
    }

private:
    // An answer is only taken while no sign-out came between the request and the answer.
    template <class T>
    Done<T> _guarded(Done<T> done) {
        // The generation is captured when the request is built, not when the answer comes; the
        // comparison depends on that.
        return [this, generation = _generation, done = std::move(done)](CloudResult<T> r) {
            if (generation != _generation) return done(cancelled_error());
            done(std::move(r));
        };
    }

    void _account_call(const std::string& op, Json body, bool idempotent, Done<Json> done) {
        HttpRequest request;
        request.method = "POST";
        request.url = _e.identity_toolkit + "/accounts:" + op;
        request.headers = {{"Content-Type", "application/json"}};
        _add_key(request);
        request.body = dump_json(body);
        // A positive timeout in the endpoints takes the place of the default.
        request.timeout_seconds = _e.timeout_seconds > 0 ? _e.timeout_seconds : ACCOUNT_TIMEOUT;
        _call.send(std::move(request), idempotent, [done = _guarded(std::move(done))](HttpResponse response) {
            auto answer = success_body(response);
            // A 2xx answer that is not a JSON object also ends here, and account_error names it
            // BAD_ANSWER.
            if (!answer || !answer->is_object()) return done(account_error(response));
            done(std::move(*answer));
        });
    }

    void _password_call(const std::string& op, Json body, bool idempotent, Done<SignInRecord> done) {
        _account_call(op, std::move(body), idempotent, [this, done = std::move(done)](CloudResult<Json> r) {
            if (!r.ok()) return done(r.error());
            const Json& a = r.value();
            SignInRecord record;
            record.local_id = text_member(a, "localId");
            record.email = text_member(a, "email");
            record.id_token = text_member(a, "idToken");
            record.refresh_token = text_member(a, "refreshToken");
            const double life = seconds_member(a, "expiresIn");
            // A record without a token or a lifetime could not be renewed later, so it is refused
            // before _current or the saved file is touched.
            if (record.local_id.empty() || record.id_token.empty() || record.refresh_token.empty() || life <= 0)
                return done(CloudError{200, "", "BAD_ANSWER"});
            _lifetime = life;
            // Counted on the scene tree's clock, the same one id_token compares against.
            record.expires_at = _tree.now() + life;
            // A different account signing in makes the saved sign-in someone else's.
            if (!_saved_uid.empty() && _saved_uid != record.local_id) remove_saved();
            // _become copies the record, which leaves it free to be moved into done.
            _become(record);
            done(std::move(record));
        });
    }

    // Secure Token: a refresh token for a new ID token, as a form body as Firebase's SDK sends it.
    void _exchange(const std::string& refresh_token, const std::string& email, Done<SignInRecord> done) {
        // Leaves _current alone: sign_in_from_saved and refresh each decide what the new record or
        // the error means for it and for the file.
        HttpRequest request;
        request.method = "POST";
        request.url = _e.secure_token;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        _add_key(request);
        // Encoded because a '&' or '+' in the token would change the meaning of the form body.
        request.body = "grant_type=refresh_token&refresh_token=" + percent_encode(refresh_token);
        request.timeout_seconds = _e.timeout_seconds > 0 ? _e.timeout_seconds : ACCOUNT_TIMEOUT;
        _call.send(std::move(request), true, [this, email, done = _guarded(std::move(done))](HttpResponse response) {
            auto answer = success_body(response);
            if (!answer || !answer->is_object()) return done(account_error(response));
            SignInRecord record;
            record.local_id = text_member(*answer, "user_id");
            record.email = email;
            record.id_token = text_member(*answer, "id_token");
            record.refresh_token = text_member(*answer, "refresh_token");
            const double life = seconds_member(*answer, "expires_in");
            if (record.local_id.empty() || record.id_token.empty() || record.refresh_token.empty() || life <= 0)
                return done(CloudError{200, "", "BAD_ANSWER"});
            _lifetime = life;
            record.expires_at = _tree.now() + life;
            done(std::move(record));
        });
    }

    void _add_key(HttpRequest& request) const {
        // A header, not the query: addresses end up in logs. Emulators and velquor-cloud want some key.
        request.headers.emplace_back("X-Goog-Api-Key", _e.api_key.empty() ? "velquor-local" : _e.api_key);
    }

    // A record without an email keeps the one already known for the same account. It is worked out
    // first, because the assignment overwrites the old record.
    void _become(const SignInRecord& record) {
        const std::string email =
            _current && _current->local_id == record.local_id && record.email.empty() ? _current->email : record.email;
        _current = record;
        _current->email = email;
    }

    bool _write_saved() {
        // Keeps one account's refresh token out of a file that belongs to another, or to none.
        if (!_current || _saved_uid != _current->local_id) return false;
        Json saved = {{"version", 1}, {"uid", _current->local_id}, {"email", _current->email}, {"refresh_token", _current->refresh_token}};
        return _data_dir.write_atomic(SAVED_SIGN_IN, dump_json(saved) + "\n", true);
    }

    CloudCall _call;
    engine::SceneTree& _tree;
    DataDir& _data_dir;
    CloudEndpoints _e;
    // Empty while nobody is signed in.
    std::optional<SignInRecord> _current;
    std::string _saved_uid;  // the account user.auth belongs to while this process keeps it current
    // The starting value is never used for a real token: both paths that lead to _current set the
    // lifetime first.
    double _lifetime = 3600;
    // Counts sign-outs; an answer to a request from an earlier count is dropped or cancelled.
    uint64_t _generation = 0;
    std::vector<Done<SignInRecord>> _refresh_waiters;
};

}  // namespace

// http, tree and data_dir are kept by reference and must outlive the client.
std::unique_ptr<AccountClient> make_firebase_account_client(HttpClient& http, engine::SceneTree& tree, DataDir& data_dir,
                                                            CloudEndpoints endpoints) {
    return std::make_unique<FirebaseAccountClient>(http, tree, data_dir, std::move(endpoints));
}

}  // namespace platform
