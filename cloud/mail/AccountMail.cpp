#include "cloud/mail/AccountMail.h"

#include "cloud/http/Url.h"

namespace velquor::cloud {

AccountMail::AccountMail(std::string link_base, std::string api_key)
    : _link_base(std::move(link_base)), _api_key(api_key.empty() ? "velquor" : std::move(api_key)) {}

std::string AccountMail::action_link(const std::string& mode, const std::string& code, const std::string& lang) const {
    return _link_base + "/__/auth/action?mode=" + mode + "&oobCode=" + percent_encode(code) + "&apiKey=" + percent_encode(_api_key) +
           "&lang=" + percent_encode(lang.empty() ? "en" : lang);
}

Mail AccountMail::verification(const std::string& email, const std::string& code, const std::string& lang) const {
    auto link = action_link("verifyEmail", code, lang);
    return {email, "Verify your e-mail for Velquor",
            "Hello,\r\n\r\nFollow this link to verify your e-mail address for Velquor:\r\n\r\n" + link +
                "\r\n\r\nIf you did not ask to verify this address, you can ignore this e-mail.\r\n\r\nThe Velquor team\r\n",
            link};
}

Mail AccountMail::password_reset(const std::string& email, const std::string& code, const std::string& lang) const {
    auto link = action_link("resetPassword", code, lang);
    return {email, "Reset your password for Velquor",
            "Hello,\r\n\r\nFollow this link to choose a new password for your Velquor account " + email + ":\r\n\r\n" + link +
                "\r\n\r\nThe link works once and for one hour. If you did not ask to reset your password, you "
                "can ignore this e-mail.\r\n\r\nThe Velquor team\r\n",
            link};
}

}  // namespace velquor::cloud
