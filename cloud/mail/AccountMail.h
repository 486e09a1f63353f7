#pragma once
// The texts and links of the account e-mail. The links open this server's action page, which works in
// any browser, in the same form Firebase's own action links take.
#include <string>

#include "cloud/mail/Mailer.h"

namespace velquor::cloud {

class AccountMail {
public:
    AccountMail(std::string link_base, std::string api_key);

    std::string action_link(const std::string& mode, const std::string& code, const std::string& lang) const;
    Mail verification(const std::string& email, const std::string& code, const std::string& lang) const;
    Mail password_reset(const std::string& email, const std::string& code, const std::string& lang) const;

private:
    std::string _link_base;
    std::string _api_key;
};

}  // namespace velquor::cloud
