#pragma once
// /outbox: the mail the server wrote instead of sending it, newest first, with its links, so that a
// player on this machine can verify an address or reset a password without a mail server. Answered
// only to loopback clients: the links in it are working codes.
#include <filesystem>

#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

class OutboxPage : public RequestHandler {
public:
    explicit OutboxPage(std::filesystem::path dir) : _dir(std::move(dir)) {}
    void handle(const RequestContext& context, Reply reply) override;

private:
    std::filesystem::path _dir;
};

}  // namespace velquor::cloud
