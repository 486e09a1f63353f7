#pragma once

#include <functional>
#include <memory>
#include <string>

#include <platform/CloudEndpoints.h>
#include <platform/CloudResult.h>

namespace engine {
class SceneTree;
}

namespace platform {

class DataDir;
class HttpClient;

// One signed-in account as the account service hands it out.
struct SignInRecord {
    std::string local_id;  // the account's user id
    std::string email;
    std::string id_token;       // short-lived; sent as the bearer of document requests
    std::string refresh_token;  // long-lived; kept in user.auth once saved
    double expires_at = 0;      // when the ID token runs out, on the game's clock
};

struct AccountUserData {
    std::string local_id;
    std::string email;
    bool email_verified = false;
};

// Sign-up and sign-in with e-mail and password, the verification and reset e-mails, the account's user
// data, token refresh, and the saved sign-in. Every answer arrives later as an event on the game's
// thread (never from inside the call), through the done of the request. An account request that gets
// no answer in time ends as an error answer.
class AccountClient {
public:
    static constexpr const char* SAVED_SIGN_IN = "user.auth";

    template <class T>
    using Done = std::function<void(CloudResult<T>)>;

    virtual ~AccountClient() = default;

    // On success the answer's account becomes the current sign-in.
    virtual void sign_up(const std::string& email, const std::string& password, Done<SignInRecord> done) = 0;
    virtual void sign_in(const std::string& email, const std::string& password, Done<SignInRecord> done) = 0;
    // A fresh ID token for the account in user.auth, which then becomes the current sign-in.
    virtual void sign_in_from_saved(Done<SignInRecord> done) = 0;
    // A fresh ID token for the current sign-in. An answer saying the sign-in is no longer valid (revoked,
    // expired, deleted or disabled account) signs out and removes user.auth.
    virtual void refresh(Done<SignInRecord> done) = 0;

    virtual void send_verification_email(Done<Acknowledged> done) = 0;  // to the current sign-in's address
    virtual void send_password_reset(const std::string& email, Done<Acknowledged> done) = 0;
    virtual void lookup(Done<AccountUserData> done) = 0;  // the current sign-in's account

    // The current sign-in's ID token, refreshed first when it runs out within a few minutes. An error
    // with status "UNAUTHENTICATED" when nobody is signed in.
    virtual void id_token(Done<std::string> done) = 0;

    virtual const SignInRecord* current() const = 0;  // null when nobody is signed in

    // user.auth: the current sign-in's user id, e-mail and refresh token (never the password), written
    // atomically and readable by its owner only. Once saved it follows every refresh of that account.
    virtual bool has_saved() const = 0;
    virtual bool save() = 0;
    virtual bool remove_saved() = 0;

    // Forgets the current sign-in (user.auth stays until remove_saved). Answers to requests sent
    // before come back as errors with status "CANCELLED" and change nothing.
    virtual void sign_out() = 0;
};

// The Identity Toolkit v1 and Secure Token REST protocols, over the target's HTTP client (libcurl
// natively, fetch in the browser). Timers and deferred answers run on tree.
std::unique_ptr<AccountClient> make_firebase_account_client(HttpClient& http, engine::SceneTree& tree, DataDir& data_dir,
                                                            CloudEndpoints endpoints);

}  // namespace platform
