/*
 * Serves the account operations of the Identity Toolkit protocol: sign-up, sign-in, lookup,
 * profile and password changes, code flows and deletion. A request passes the common checks in
 * handle and goes to one method, which validates its fields and replies at once on an error.
 * Sign-up, sign-in and password change then run in two asynchronous stages, first the hasher and
 * then a storage write. The write fills a shared Outcome, and its completion callback turns that
 * into the answer, so tokens go out only after the commit is known to have worked. Rate limits and
 * the map of known client addresses are shared between sign-up and sign-in.
 */
#include "cloud/auth/AccountsApi.h"

#include <memory>

#include "cloud/Clock.h"
#include "cloud/auth/Crypto.h"
#include "cloud/http/GoogleErrors.h"
#include "cloud/http/JsonBody.h"
#include "cloud/http/Url.h"

namespace velquor::cloud {

using nlohmann::json;

namespace {

constexpr size_t UID_LENGTH = 28;  // the length of Firebase's generated user ids

// A missing header and an empty one look the same to callers.
std::string header(const Request& req, std::string_view name) {
    auto it = req.find(name);
    return it == req.end() ? std::string() : std::string(it->value());
}

// The lifetime is in seconds and is sent as a string, not as a number.
json token_answer(const char* kind, const UserRecord& u, const IssuedTokens& t, unsigned lifetime) {
    return {{"kind", kind},
            {"localId", u.uid},
            {"email", u.email},
            {"displayName", u.display_name},
            {"idToken", t.id_token},
            {"refreshToken", t.refresh_token},
            {"expiresIn", std::to_string(lifetime)}};
}

// The units differ by field: validSince is in seconds, while createdAt and lastLoginAt are in
// milliseconds, all three sent as strings. lastRefreshAt takes the later of refresh and sign-in,
// so an account that signed in after its last refresh shows the sign-in.
json account_info(const UserRecord& u) {
    // Neither the hash nor its salt ever leaves the server.
    return {{"localId", u.uid},
            {"email", u.email},
            {"emailVerified", u.email_verified},
            {"passwordUpdatedAt", u.password_updated_ms},
            {"validSince", std::to_string(u.valid_since_s)},
            {"createdAt", std::to_string(u.created_ms)},
            {"lastLoginAt", std::to_string(u.last_login_ms)},
            {"lastRefreshAt", rfc3339_ms(std::max(u.last_refresh_ms, u.last_login_ms))},
            {"providerUserInfo", provider_user_info(u)}};
}

// The answer of accounts:update, with the profile as it now is.
json update_answer(const UserRecord& u) {
    json answer = {{"kind", "identitytoolkit#SetAccountInfoResponse"},
                   {"localId", u.uid},
                   {"email", u.email},
                   {"emailVerified", u.email_verified},
                   {"providerUserInfo", provider_user_info(u)}};
    // Empty means not set, and the member is then left out instead of being sent as "".
    if (!u.display_name.empty()) answer["displayName"] = u.display_name;
    if (!u.photo_url.empty()) answer["photoUrl"] = u.photo_url;
    return answer;
}

json account_info_with_flags(const UserRecord& u) {
    json info = account_info(u);
    if (u.disabled) info["disabled"] = true;
    if (!u.display_name.empty()) info["displayName"] = u.display_name;
    if (!u.photo_url.empty()) info["photoUrl"] = u.photo_url;
    return info;
}

}  // namespace

// Gives back the refusal to send, or nothing when the request may go on. The query parameter wins
// over the header, which is read only when the parameter is absent or empty. With no key
// configured in the settings, any non-empty key is accepted.
std::optional<Response> check_api_key(const RequestContext& ctx, const Settings& settings) {
    // A query that does not parse counts as one without parameters, so the header can still supply
    // the key.
    auto params = parse_query(ctx.query).value_or(QueryParams{});
    std::string key = query_value(params, "key").value_or("");
    if (key.empty()) key = header(ctx.request, "X-Goog-Api-Key");
    if (key.empty()) return google_error(403, "PERMISSION_DENIED", "The request is missing a valid API key.", "forbidden");
    if (!settings.api_key.empty() && key != settings.api_key)
        return google_error(400, "INVALID_ARGUMENT", "API key not valid. Please pass a valid API key.", "badRequest");
    return std::nullopt;
}

// Runs the checks in a fixed order: path, operation, method, API key, content type, JSON, flags.
// The first failure decides the answer, so an unknown operation gets 404 even without a key. The
// methods called from here can rely on the body being a JSON object.
void AccountsApi::handle(const RequestContext& ctx, Reply reply) {
    if (!ctx.path.starts_with(PREFIX)) return reply(google_error(404, "NOT_FOUND", "Not Found", "notFound"));
    std::string_view op = ctx.path.substr(PREFIX.size());
    static const std::vector<std::string_view> ops = {"signUp", "signInWithPassword", "sendOobCode", "lookup",
                                                      "update", "resetPassword",      "delete",      "createAuthUri"};
    if (std::find(ops.begin(), ops.end(), op) == ops.end()) return reply(google_error(404, "NOT_FOUND", "Not Found", "notFound"));
    if (ctx.request.method() != http::verb::post)
        return reply(json_response(http::status::method_not_allowed, {{"message", "Method " + std::string(ctx.request.method_string()) +
                                                                                      " not allowed for " + std::string(ctx.path)}}));
    if (auto denied = check_api_key(ctx, _s.settings)) return reply(std::move(*denied));
    auto type = media_type(ctx.request);
    if (type != "application/json") return reply(google_error(400, "INVALID_ARGUMENT", "Invalid content-type: " + type, "badRequest"));
    auto parsed = parse_json_body(ctx.request.body());
    if (!parsed.value) return reply(google_error(400, "INVALID_ARGUMENT", parsed.error, "parseError"));
    if (!parsed.value->is_object())
        return reply(google_error(400, "INVALID_ARGUMENT", "Invalid JSON payload received.  must be object", "invalid"));
    const json& body = *parsed.value;
    // Typed as the protocol's messages are: a flag that is not true or false is the client's error.
    for (const char* flag : {"returnSecureToken", "returnOobLink", "emailVerified", "disableUser"}) {
        // A null flag passes like an absent one; a string such as "true" is refused with 400.
        auto it = body.find(flag);
        if (it != body.end() && !it->is_null() && !it->is_boolean())
            return reply(google_error(400, "INVALID_ARGUMENT", std::string("Invalid value at '") + flag + "' (TYPE_BOOL), " + it->dump(),
                                      "invalid"));
    }
    std::string remote = ctx.client.to_string();
    if (op == "signUp") return sign_up(body, remote, std::move(reply));
    if (op == "signInWithPassword") return sign_in(body, remote, std::move(reply));
    if (op == "sendOobCode") {
        std::string lang = header(ctx.request, "X-Firebase-Locale");
        // A locale longer than 16 bytes is replaced by an empty one, and the request still goes
        // through.
        return _actions.send_code(body, remote, lang.size() <= 16 ? lang : "", std::move(reply));
    }
    if (op == "lookup") return lookup(body, std::move(reply));
    if (op == "update") return update(body, std::move(reply));
    if (op == "resetPassword") return reset_password(body, std::move(reply));
    if (op == "createAuthUri") return create_auth_uri(body, std::move(reply));
    // Reached for "delete" alone, because the list above has let no other name through. A name
    // added to that list without its own branch before this line would delete the account.
    delete_account(body, std::move(reply));
}

// Validates, hashes the password, then creates the user and its first refresh grant in one write.
// Each stage can end the request with its own reply.
void AccountsApi::sign_up(const json& body, const std::string& remote, Reply reply) {
    bool bad = false;
    auto email = string_member(body, "email", bad);
    if (bad) return reply(wrong_type("email"));
    auto password = string_member(body, "password", bad);
    if (bad) return reply(wrong_type("password"));
    // Anonymous accounts are not offered: the game's accounts are e-mail and password only.
    if (!email && !password) return reply(auth_error("ADMIN_ONLY_OPERATION"));
    if (!email) return reply(auth_error("MISSING_EMAIL"));
    if (!normalise_email(*email)) return reply(auth_error("INVALID_EMAIL"));
    if (!password || password->empty()) return reply(auth_error("MISSING_PASSWORD"));
    if (auto weak = password_problem(*password)) return reply(auth_error(*weak));
    // Taken after the field checks, so a malformed request uses up nothing. The key is the one
    // sign_in uses: sign-ups and sign-ins from one client address draw on the same allowance.
    if (!_s.address_limiter.take("signin:" + remote, now_ms())) return reply(too_many_attempts());
    // Checked before hashing to spare the work; checked again in the write, which is what counts.
    if (_s.storage.user_by_email(*email)) return reply(auth_error("EMAIL_EXISTS"));
    // The callback holds copies of the e-mail, the client address and the reply, since the
    // references passed to this method may be gone by the time it runs.
    bool queued = _s.hasher.hash(*password, [this, email = *email, remote, reply](std::string hash) {
        if (hash.empty()) return reply(too_many_attempts());
        struct Outcome {
            bool exists = false;
            UserRecord user;
            IssuedTokens tokens;
        };
        // Shared by the two callbacks below: the write fills it in and the completion reads it.
        auto out = std::make_shared<Outcome>();
        _s.storage.write(
            [this, out, email, hash](WriteTransaction& tx) {
                // Two sign-ups for one address can both pass the earlier check while neither is
                // stored. The later write then finds the first one's user here and stores nothing.
                if (tx.user_by_email(email)) {
                    out->exists = true;
                    return;
                }
                int64_t now = now_ms();
                auto& u = out->user;
                u.uid = random_id(UID_LENGTH);
                u.email = email;
                u.password_hash = hash;
                u.created_ms = u.last_login_ms = u.password_updated_ms = now;
                u.valid_since_s = now / 1000;
                tx.put_user(u);
                // Issued in the same transaction as the user, so a failed commit leaves neither an
                // account nor a grant behind.
                out->tokens = issue_tokens(tx, _s.signer, u, now);
            },
            [this, out, remote, reply](bool ok) {
                if (!ok) return reply(storage_unavailable());
                if (out->exists) return reply(auth_error("EMAIL_EXISTS"));
                // Waits for the commit, so that a failed or duplicate sign-up does not make this
                // client address a known one.
                remember_address(out->user.email, remote, now_ms());
                reply(json_response(http::status::ok,
                                    token_answer("identitytoolkit#SignupNewUserResponse", out->user, out->tokens, _s.signer.lifetime_s())));
            });
    });
    if (!queued) reply(too_many_attempts());
}

// Checks the limits, verifies the password off the request path, then reads the account again
// inside a write to record the sign-in and issue tokens. An unknown e-mail, an overlong password,
// a wrong password and an account deleted meanwhile all give INVALID_LOGIN_CREDENTIALS.
void AccountsApi::sign_in(const json& body, const std::string& remote, Reply reply) {
    bool bad = false;
    auto email = string_member(body, "email", bad);
    if (bad) return reply(wrong_type("email"));
    auto password = string_member(body, "password", bad);
    if (bad) return reply(wrong_type("password"));
    if (!email) return reply(auth_error("MISSING_EMAIL"));
    if (!normalise_email(*email)) return reply(auth_error("INVALID_EMAIL"));
    if (!password || password->empty()) return reply(auth_error("MISSING_PASSWORD"));
    int64_t now = now_ms();
    std::string account_key = "signin:" + *email;
    // The account's limit holds back guesses from addresses that never signed in to it: a stranger
    // failing from many addresses cannot lock its owner out. From an address the owner has used, its
    // own failures count, under a key of their own.
    bool known = known_address(*email, remote, now);
    // The newline cannot occur in the e-mail, as normalise_email refuses control characters, so
    // the two parts of the key cannot run into each other.
    if (known) account_key += "\n" + remote;
    // The two limits count differently. The address limit is charged for this attempt whatever its
    // result; the account limit is only consulted here and charged later, when the password has
    // failed. A correct password therefore adds nothing to the account's count.
    if (!_s.address_limiter.take("signin:" + remote, now) || _s.account_limiter.exhausted(account_key, now))
        return reply(too_many_attempts());
    // password_problem refuses new passwords of this size, so the answer is given without spending
    // a hash on it.
    if (password->size() > 4096) return reply(auth_error("INVALID_LOGIN_CREDENTIALS"));

    auto user = _s.storage.user_by_email(*email);
    if (!user) {
        // Same work and the same answer as a wrong password: the answer must not tell which e-mail exists.
        bool queued = _s.hasher.verify_nothing(*password, [this, account_key, reply] {
            // Failures are counted for e-mails without an account too; otherwise the limit would
            // set in only for existing ones and give them away.
            _s.account_limiter.add(account_key, now_ms());
            reply(auth_error("INVALID_LOGIN_CREDENTIALS"));
        });
        if (!queued) reply(too_many_attempts());
        return;
    }
    bool queued = _s.hasher.verify(user->password_hash, *password, [this, user = *user, account_key, remote, reply](bool ok) {
        if (!ok) {
            _s.account_limiter.add(account_key, now_ms());
            return reply(auth_error("INVALID_LOGIN_CREDENTIALS"));
        }
        // Comes after the password check, so that only someone who knows the password learns that
        // the account is disabled.
        if (user.disabled) return reply(auth_error("USER_DISABLED"));
        remember_address(user.email, remote, now_ms());
        struct Outcome {
            bool gone = false;
            UserRecord user;
            IssuedTokens tokens;
        };
        auto out = std::make_shared<Outcome>();
        _s.storage.write(
            [this, out, uid = user.uid](WriteTransaction& tx) {
                // The copy read before hashing may be out of date by now. Writing it back would
                // undo a profile change made in between or bring back a deleted account, so the
                // write starts from the current record.
                auto u = tx.user_by_id(uid);
                if (!u) {
                    out->gone = true;
                    return;
                }
                int64_t now = now_ms();
                u->last_login_ms = now;
                tx.put_user(*u);
                out->user = *u;
                out->tokens = issue_tokens(tx, _s.signer, *u, now);
            },
            [this, out, reply](bool ok) {
                if (!ok) return reply(storage_unavailable());
                if (out->gone) return reply(auth_error("INVALID_LOGIN_CREDENTIALS"));
                json answer = token_answer("identitytoolkit#VerifyPasswordResponse", out->user, out->tokens, _s.signer.lifetime_s());
                answer["registered"] = true;
                reply(json_response(http::status::ok, answer));
            });
    });
    if (!queued) reply(too_many_attempts());
}

// An expired entry counts as unknown even while it is still in the map; lookups do not remove it.
bool AccountsApi::known_address(const std::string& email, const std::string& address, int64_t now) {
    std::lock_guard lock(_known_mutex);
    auto it = _known.find(email + '\n' + address);
    return it != _known.end() && now - it->second < KNOWN_ADDRESS_MS;
}

// Starts the period anew at each call, so an address in regular use stays known.
void AccountsApi::remember_address(const std::string& email, const std::string& address, int64_t now) {
    std::lock_guard lock(_known_mutex);
    // Expired entries go first, and if that frees nothing the whole map is emptied to keep its
    // size bounded. Clients forgotten this way fall back on the account's common limit until their
    // next good sign-in.
    if (_known.size() >= MAX_KNOWN_ADDRESSES) std::erase_if(_known, [now](const auto& kv) { return now - kv.second >= KNOWN_ADDRESS_MS; });
    if (_known.size() >= MAX_KNOWN_ADDRESSES) _known.clear();
    _known[email + '\n' + address] = now;
}

void AccountsApi::lookup(const json& body, Reply reply) {
    auto tu = user_from_id_token(_s, body);
    if (!tu.user) return reply(auth_error(tu.error));
    reply(json_response(http::status::ok,
                        {{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", json::array({account_info_with_flags(*tu.user)})}}));
}

// Covers three requests in one operation: confirming an e-mail by code, changing the profile, and
// changing the password with or without profile fields. All fields are checked before anything is
// written, so a bad one leaves the account as it was.
void AccountsApi::update(const json& body, Reply reply) {
    bool bad = false;
    auto code = string_member(body, "oobCode", bad);
    if (bad) return reply(wrong_type("oobCode"));
    // The code stands in for an ID token, so the address can be confirmed where nobody is signed
    // in. Any other members of the body are then ignored.
    if (code) {
        return _actions.confirm_email(*code, [reply](CodeOutcome out) {
            // A storage failure arrives as an error code like the others but has to become a 503,
            // not a protocol error.
            if (out.error == "UNAVAILABLE") return reply(storage_unavailable());
            if (!out.error.empty()) return reply(auth_error(out.error));
            reply(json_response(http::status::ok, {{"kind", "identitytoolkit#SetAccountInfoResponse"},
                                                   {"localId", out.user.uid},
                                                   {"email", out.user.email},
                                                   {"emailVerified", true},
                                                   {"providerUserInfo", provider_user_info(out.user)}}));
        });
    }
    if (!body.contains("idToken")) return reply(auth_error("INVALID_REQ_TYPE : Unsupported request parameters."));
    auto tu = user_from_id_token(_s, body);
    if (!tu.user) return reply(auth_error(tu.error));
    // Changing the address would need the new one verified first, which this server does not offer.
    if (body.contains("email")) return reply(auth_error("OPERATION_NOT_ALLOWED"));
    ProfileChange profile;
    // Each slot points into profile, where an unset value means "leave as it is". The limits are
    // in bytes: a displayName of 300 bytes exceeds 256 and gives INVALID_DISPLAY_NAME. The first
    // letter of the key picks the error name, so a further field here would need more than that
    // test.
    for (auto [key, slot, limit] :
         {std::tuple{"displayName", &profile.display_name, size_t(256)}, std::tuple{"photoUrl", &profile.photo_url, size_t(2048)}}) {
        auto value = string_member(body, key, bad);
        if (bad) return reply(wrong_type(key));
        if (!value) continue;
        if (value->size() > limit || !valid_text(*value))
            return reply(auth_error(std::string("INVALID_") + (key[0] == 'd' ? "DISPLAY_NAME" : "PHOTO_URL")));
        *slot = std::move(*value);
    }
    // Runs after the loop, so a deletion wins over a new value for the same field in one request.
    // Clearing is written as an empty string, which differs from an unset value.
    if (auto it = body.find("deleteAttribute"); it != body.end() && it->is_array()) {
        for (const auto& a : *it) {
            if (a == "DISPLAY_NAME") profile.display_name = "";
            if (a == "PHOTO_URL") profile.photo_url = "";
        }
    }
    auto password = string_member(body, "password", bad);
    if (bad) return reply(wrong_type("password"));
    if (password) {
        if (auto weak = password_problem(*password)) return reply(auth_error(*weak));
        // The profile travels along, so that both changes land in one write or not at all.
        return change_password(*tu.user, *password, body.value("returnSecureToken", false), std::move(profile), std::move(reply));
    }
    // A request that changes nothing skips the write and gets the profile just read.
    if (profile.any()) return change_profile(*tu.user, std::move(profile), std::move(reply));
    reply(json_response(http::status::ok, update_answer(*tu.user)));
}

// Applies the set fields to the record as it is inside the write, not to the one passed in, from
// which only the uid is used. Changes made to other fields since the token was checked are thus
// kept.
void AccountsApi::change_profile(const UserRecord& user, ProfileChange profile, Reply reply) {
    struct Outcome {
        bool gone = false;
        UserRecord user;
    };
    auto out = std::make_shared<Outcome>();
    _s.storage.write(
        [out, uid = user.uid, profile = std::move(profile)](WriteTransaction& tx) {
            auto u = tx.user_by_id(uid);
            if (!u) {
                out->gone = true;
                return;
            }
            if (profile.display_name) u->display_name = *profile.display_name;
            if (profile.photo_url) u->photo_url = *profile.photo_url;
            tx.put_user(*u);
            out->user = *u;
        },
        [out, reply](bool ok) {
            if (!ok) return reply(storage_unavailable());
            if (out->gone) return reply(auth_error("USER_NOT_FOUND"));
            reply(json_response(http::status::ok, update_answer(out->user)));
        });
}

// Only validates the request: no storage is read, and the session id is random and not kept, so
// nothing can be looked up by it later.
void AccountsApi::create_auth_uri(const json& body, Reply reply) {
    bool bad = false;
    auto identifier = string_member(body, "identifier", bad);
    if (bad) return reply(wrong_type("identifier"));
    auto continue_uri = string_member(body, "continueUri", bad);
    if (bad) return reply(wrong_type("continueUri"));
    if (body.contains("providerId")) return reply(auth_error("OPERATION_NOT_ALLOWED"));
    if (!identifier || identifier->empty()) return reply(auth_error("MISSING_IDENTIFIER"));
    if (!continue_uri || continue_uri->empty()) return reply(auth_error("MISSING_CONTINUE_URI"));
    if (!normalise_email(*identifier)) return reply(auth_error("INVALID_IDENTIFIER"));
    if (continue_uri->find("://") == std::string::npos) return reply(auth_error("INVALID_CONTINUE_URI"));
    // With e-mail enumeration protection on, the answer says nothing of whether the address has an account.
    reply(json_response(http::status::ok, {{"kind", "identitytoolkit#CreateAuthUriResponse"}, {"sessionId", random_id(27)}}));
}

// Hashes first, then replaces the hash, revokes what was issued before and, if asked, issues new
// tokens, all in one write.
void AccountsApi::change_password(const UserRecord& user, const std::string& password, bool return_tokens, ProfileChange profile,
                                  Reply reply) {
    bool queued = _s.hasher.hash(password, [this, uid = user.uid, return_tokens, profile, reply](std::string hash) {
        if (hash.empty()) return reply(too_many_attempts());
        struct Outcome {
            bool gone = false;
            UserRecord user;
            IssuedTokens tokens;
        };
        auto out = std::make_shared<Outcome>();
        _s.storage.write(
            [this, out, uid, hash, return_tokens, profile](WriteTransaction& tx) {
                auto u = tx.user_by_id(uid);
                if (!u) {
                    out->gone = true;
                    return;
                }
                int64_t now = now_ms();
                if (profile.display_name) u->display_name = *profile.display_name;
                if (profile.photo_url) u->photo_url = *profile.photo_url;
                u->password_hash = hash;
                u->password_updated_ms = now;
                u->valid_since_s = now / 1000;
                ++u->token_version;  // every earlier ID token of the account now fails with TOKEN_EXPIRED
                tx.put_user(*u);
                // Updates the entry that AccountStates::check reads. Without it an entry loaded 10
                // seconds ago would let old tokens through for about 20 more, until
                // RELOAD_AFTER_MS had passed.
                _s.states.changed(*u);
                // Has to come before issue_tokens, or the new refresh grant would be revoked along
                // with the old ones.
                tx.revoke_refresh_tokens(uid);
                out->user = *u;
                // Signed from the record with the raised version. If that went from 4 to 5, a
                // token signed from the earlier record would carry 4 and be refused at its first
                // use.
                if (return_tokens) out->tokens = issue_tokens(tx, _s.signer, *u, now);
            },
            [this, out, return_tokens, reply](bool ok) {
                if (!ok) return reply(storage_unavailable());
                if (out->gone) return reply(auth_error("USER_NOT_FOUND"));
                json answer = update_answer(out->user);
                if (return_tokens) {
                    answer["idToken"] = out->tokens.id_token;
                    answer["refreshToken"] = out->tokens.refresh_token;
                    answer["expiresIn"] = std::to_string(_s.signer.lifetime_s());
                }
                reply(json_response(http::status::ok, answer));
            });
    });
    if (!queued) reply(too_many_attempts());
}

// Works in two modes: without newPassword it only checks the code and names the account's e-mail,
// and with it the code is used up and the password set.
void AccountsApi::reset_password(const json& body, Reply reply) {
    bool bad = false;
    auto code = string_member(body, "oobCode", bad);
    if (bad) return reply(wrong_type("oobCode"));
    if (!code || code->empty()) return reply(auth_error("MISSING_OOB_CODE"));
    // Serves both modes, called directly after a check and as the callback of a reset. It holds
    // its own copy of the reply because the reset may finish after this method has returned.
    auto answer = [reply](const CodeOutcome& out) {
        if (out.error == "UNAVAILABLE") return reply(storage_unavailable());
        if (!out.error.empty()) return reply(auth_error(out.error));
        reply(json_response(http::status::ok,
                            {{"kind", "identitytoolkit#ResetPasswordResponse"}, {"requestType", "PASSWORD_RESET"}, {"email", out.email}}));
    };
    auto new_password = string_member(body, "newPassword", bad);
    if (bad) return reply(wrong_type("newPassword"));
    if (!new_password) return answer(_actions.check_reset_code(*code));
    _actions.reset_password(*code, *new_password, answer);
}

void AccountsApi::delete_account(const json& body, Reply reply) {
    auto tu = user_from_id_token(_s, body);
    if (!tu.user) return reply(auth_error(tu.error));
    _s.storage.write(
        [this, uid = tu.user->uid](WriteTransaction& tx) {
            tx.delete_user(uid);
            // Marks the account in memory as well, so that endpoints asking AccountStates refuse
            // its tokens at once instead of after the next reload.
            _s.states.deleted(uid);
        },
        [reply](bool ok) {
            if (!ok) return reply(storage_unavailable());
            reply(json_response(http::status::ok, {{"kind", "identitytoolkit#DeleteAccountResponse"}}));
        });
}

}  // namespace velquor::cloud
