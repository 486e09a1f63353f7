/*
 * Issues and redeems the one-time codes mailed for confirming an address and resetting a password.
 * A request is validated and rate limited, then the code's hash is committed, and only then is the
 * plain code mailed. Redeeming hashes the presented code, looks it up and, inside one write
 * transaction, deletes it and updates the account. Results come back through callbacks, with an
 * empty error meaning success.
 */
#include "cloud/auth/AccountActions.h"

#include <memory>

#include "cloud/Clock.h"
#include "cloud/auth/Crypto.h"
#include "cloud/http/GoogleErrors.h"

namespace velquor::cloud {

using nlohmann::json;

namespace {

// Shared by the known and the unknown address in send_code, which keeps the two answers identical.
json code_sent(const std::string& email) { return {{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", email}}; }

// The stored code for `code`, or the protocol's error for it.
std::string check_code(const std::optional<OobCode>& stored, const std::string& kind, int64_t now) {
    // A code of the other kind is reported like one that does not exist, so a verification code
    // cannot reset a password.
    if (!stored || stored->kind != kind) return "INVALID_OOB_CODE";
    // The expiry moment itself is already too late: with expires_ms 5000, a check at 5000 fails
    // and one at 4999 passes.
    if (stored->expires_ms <= now) return "EXPIRED_OOB_CODE";
    return "";
}

}  // namespace

void AccountActions::send_code(const json& body, const std::string& remote, const std::string& lang, Reply reply) {
    bool bad = false;
    auto type = string_member(body, "requestType", bad);
    if (bad) return reply(wrong_type("requestType"));
    if (!type || type->empty()) return reply(auth_error("MISSING_REQ_TYPE"));
    if (*type != "VERIFY_EMAIL" && *type != "PASSWORD_RESET")
        return reply(google_error(400, "INVALID_ARGUMENT",
                                  "Invalid JSON payload received. /requestType must be equal to one of the allowed values", "invalid"));
    if (*type == "VERIFY_EMAIL") {
        // The address comes from the account behind the token; an email member in the body is not
        // read for this type.
        auto tu = user_from_id_token(_s, body);
        // Without a token the emulator and production both answer INVALID_ID_TOKEN here.
        if (tu.error == "MISSING_ID_TOKEN") return reply(auth_error("INVALID_ID_TOKEN"));
        if (!tu.user) return reply(auth_error(tu.error));
        if (!_s.address_limiter.take("mail:" + remote, now_ms())) return reply(too_many_attempts());
        return store_and_mail(*tu.user, "VERIFY_EMAIL", lang, std::move(reply));
    }
    auto email = string_member(body, "email", bad);
    if (bad) return reply(wrong_type("email"));
    if (!email) return reply(auth_error("MISSING_EMAIL"));
    if (!normalise_email(*email)) return reply(auth_error("INVALID_EMAIL"));
    int64_t now = now_ms();
    // Both limits are taken before the account lookup, so unknown addresses are limited like known
    // ones. A request refused by the client address limit does not use up the mailbox's allowance,
    // because the second take is then skipped.
    if (!_s.address_limiter.take("mail:" + remote, now) || !_s.account_limiter.take("mail:" + *email, now))
        return reply(too_many_attempts());
    auto user = _s.storage.user_by_email(*email);
    // With e-mail enumeration protection an unknown address gets the same answer and no mail.
    if (!user) return reply(json_response(http::status::ok, code_sent(*email)));
    store_and_mail(*user, "PASSWORD_RESET", lang, std::move(reply));
}

// Any kind other than VERIFY_EMAIL is treated as a reset, both for the lifetime and for the mail's
// text.
void AccountActions::store_and_mail(const UserRecord& user, const std::string& kind, const std::string& lang, Reply reply) {
    std::string code = random_token(32);
    int64_t now = now_ms();
    // Only the hash is stored, so the database cannot give back a usable code. The address is kept
    // beside the uid so that redeeming can tell whether it has changed since.
    OobCode stored{sha256_hex(code), user.uid, user.email, kind,
                   now + (kind == "VERIFY_EMAIL" ? VERIFY_CODE_LIFETIME_MS : RESET_CODE_LIFETIME_MS)};
    // The mail goes out from the completion callback, after the commit succeeded; sent earlier, it
    // could carry a code the database does not know. If delivery then fails the stored code stays,
    // and a new request makes another.
    _s.storage.write(
        [stored](WriteTransaction& tx) { tx.put_oob_code(stored); },
        [this, code, kind, lang, email = user.email, reply = std::move(reply)](bool ok) {
            if (!ok) return reply(storage_unavailable());
            // Answered once the mail is stored or handed over: a mail that never leaves is no success.
            _s.mailer.send(
                kind == "VERIFY_EMAIL" ? _s.mail.verification(email, code, lang) : _s.mail.password_reset(email, code, lang),
                [email, reply](bool delivered) {
                    if (!delivered)
                        return reply(google_error(503, "UNAVAILABLE", "The mail could not be sent; try again later.", "backendError"));
                    reply(json_response(http::status::ok, code_sent(email)));
                });
        });
}

void AccountActions::confirm_email(const std::string& code, std::function<void(CodeOutcome)> done) {
    // Shared by the two callbacks below: the transaction fills it in and the completion reads it,
    // possibly after this function has returned.
    auto outcome = std::make_shared<CodeOutcome>();
    std::string hash = sha256_hex(code);
    _s.storage.write(
        [outcome, hash](WriteTransaction& tx) {
            auto stored = tx.oob_code(hash);
            outcome->error = check_code(stored, "VERIFY_EMAIL", now_ms());
            if (!outcome->error.empty()) {
                // An expired code is removed on sight, so a second try with it is answered as
                // invalid rather than expired.
                if (outcome->error == "EXPIRED_OOB_CODE") tx.delete_oob_code(hash);
                return;
            }
            // Deleted before the account is checked, so the code is spent even if the account is
            // gone or its address has changed.
            tx.delete_oob_code(hash);
            auto user = tx.user_by_id(stored->uid);
            // The code names the address it was sent to; an account whose address changed since is not verified by it.
            if (!user || user->email != stored->email) {
                outcome->error = "INVALID_OOB_CODE";
                return;
            }
            user->email_verified = true;
            tx.put_user(*user);
            outcome->email = user->email;
            outcome->user = *user;
        },
        [outcome, done = std::move(done)](bool ok) {
            // A failed commit overrides whatever the transaction recorded. The email and user may
            // still be filled in then, so callers must test error first.
            if (!ok) outcome->error = "UNAVAILABLE";
            done(*outcome);
        });
}

// Only reads: the code stays usable, so it can be checked before a new password is chosen. The
// answer can go stale, which is why reset_password checks again in its write.
CodeOutcome AccountActions::check_reset_code(const std::string& code) {
    CodeOutcome out;
    auto stored = _s.storage.oob_code(sha256_hex(code));
    out.error = check_code(stored, "PASSWORD_RESET", now_ms());
    if (out.error.empty()) out.email = stored->email;
    return out;
}

// The code and the password rules are checked before the hashing queue is used, and a password
// that is too weak leaves the code valid for another try.
void AccountActions::reset_password(const std::string& code, const std::string& new_password, std::function<void(CodeOutcome)> done) {
    auto first = check_reset_code(code);
    if (!first.error.empty()) return done(first);
    if (auto weak = password_problem(new_password)) return done({*weak, first.email, {}});
    // done is copied into the callback, not moved, because it is needed again below when the queue
    // refuses the job.
    bool queued = _s.hasher.hash(new_password, [this, code, done](std::string hash) {
        // An empty hash means no hash was made; it gets the same answer as a full queue, and the
        // code has not been spent.
        if (hash.empty()) return done({"TOO_MANY_ATTEMPTS_TRY_LATER", "", {}});
        auto outcome = std::make_shared<CodeOutcome>();
        std::string code_hash = sha256_hex(code);
        _s.storage.write(
            [this, outcome, code_hash, hash](WriteTransaction& tx) {
                // Checked again inside the write: the same code may have been used meanwhile.
                auto stored = tx.oob_code(code_hash);
                outcome->error = check_code(stored, "PASSWORD_RESET", now_ms());
                if (!outcome->error.empty()) return;
                tx.delete_oob_code(code_hash);
                auto user = tx.user_by_id(stored->uid);
                if (!user || user->email != stored->email) {
                    outcome->error = "INVALID_OOB_CODE";
                    return;
                }
                int64_t now = now_ms();
                user->password_hash = hash;
                user->password_updated_ms = now;
                // Whole seconds, rounded down: a reset at 5999 ms gives 5.
                user->valid_since_s = now / 1000;
                ++user->token_version;
                tx.put_user(*user);
                _s.states.changed(*user);
                // In the same transaction as the new hash, so the password cannot change while the
                // old refresh tokens stay valid.
                tx.revoke_refresh_tokens(user->uid);
                outcome->email = user->email;
                outcome->user = *user;
            },
            [outcome, done](bool ok) {
                if (!ok) outcome->error = "UNAVAILABLE";
                done(*outcome);
            });
    });
    if (!queued) done({"TOO_MANY_ATTEMPTS_TRY_LATER", "", {}});
}

}  // namespace velquor::cloud
