#pragma once
// The page the links in the account mail open (/__/auth/action, and /emulator/action as the emulator
// names it): verifies an address, or shows a form for a new password and sets it.
#include "cloud/auth/AccountActions.h"
#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

class ActionPage : public RequestHandler {
public:
    explicit ActionPage(AccountActions& actions) : _actions(actions) {}
    void handle(const RequestContext& context, Reply reply) override;

private:
    AccountActions& _actions;
};

}  // namespace velquor::cloud
