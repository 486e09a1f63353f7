#pragma once
// A velquor-cloud started inside the test on a free port of 127.0.0.1, with its own data folder that is
// removed afterwards, and the requests the tests make most.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cloud/CloudServer.h"
#include "http_client.h"

namespace velquor::cloud::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

struct Account {
    std::string uid;
    std::string email;
    std::string id_token;
    std::string refresh_token;
};

class TestServer {
public:
    explicit TestServer(std::function<void(Settings&)> tweak = {});
    ~TestServer();

    uint16_t port() const { return _server->port(); }
    const std::filesystem::path& data_dir() const { return _dir.path(); }
    // Stops (finishing what is in flight) and starts again on the same data folder and port.
    void restart();
    void stop();

    HttpAnswer auth(const std::string& op, const nlohmann::json& body, const std::string& key = "test-key");
    HttpAnswer refresh_form(const std::string& form_body);
    // path below .../documents/, e.g. "leaderboard/UID" or ":runQuery" (then the slash is left out).
    HttpAnswer doc(const std::string& method, const std::string& path, const std::string& body = "", const std::string& id_token = "");
    // The collection ordered by score, highest first.
    HttpAnswer top(size_t limit = 100, const std::string& id_token = "", const std::string& collection = "leaderboard");

    Account sign_up(const std::string& email, const std::string& password = "secret123");
    // The oobCode of the newest mail in the outbox for `mode` (verifyEmail or resetPassword).
    std::string latest_code(const std::string& mode) const;
    size_t outbox_size() const;

private:
    TempDir _dir;
    Settings _settings;
    std::unique_ptr<CloudServer> _server;
};

std::string documents_path(const std::string& project = "demo-velquor");

}  // namespace velquor::cloud::test
