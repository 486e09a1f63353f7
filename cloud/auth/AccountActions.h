#pragma once
// The flows that go through an out-of-band code: sending the verification and password-reset mail,
// confirming an address, and resetting a password. Used by the Identity Toolkit endpoints and by the
// action page that the links in the mail open.
#include <functional>
#include <string>

#include "cloud/auth/AccountCommon.h"

namespace velquor::cloud {

// The outcome of a code flow: an error code of the protocol ("" for success) and the account's e-mail.
struct CodeOutcome {
    std::string error;
    std::string email;
    UserRecord user;
};

class AccountActions {
public:
    explicit AccountActions(AuthServices& services) : _s(services) {}

    // accounts:sendOobCode. `remote` is the client's address for the rate limit.
    void send_code(const nlohmann::json& body, const std::string& remote, const std::string& lang, Reply reply);

    void confirm_email(const std::string& code, std::function<void(CodeOutcome)> done);
    // Checks a reset code without using it.
    CodeOutcome check_reset_code(const std::string& code);
    // Uses the code and sets the new password; every earlier token of the account stops working.
    void reset_password(const std::string& code, const std::string& new_password, std::function<void(CodeOutcome)> done);

private:
    void store_and_mail(const UserRecord& user, const std::string& kind, const std::string& lang, Reply reply);

    AuthServices& _s;
};

}  // namespace velquor::cloud
