#pragma once
// The Secure Token API (/v1/token): a refresh token for a fresh ID token, from a form body as the JS SDK
// sends it or from JSON. Read-only on the database, so it runs on the request thread.
#include "cloud/auth/AccountCommon.h"
#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

class SecureTokenApi : public RequestHandler {
public:
    static constexpr std::string_view PATH = "/securetoken.googleapis.com/v1/token";

    explicit SecureTokenApi(AuthServices& services) : _s(services) {}
    void handle(const RequestContext& context, Reply reply) override;

private:
    Response refresh(const std::optional<std::string>& grant_type, const std::optional<std::string>& refresh_token);

    AuthServices& _s;
};

}  // namespace velquor::cloud
