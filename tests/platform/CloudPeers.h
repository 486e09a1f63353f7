#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <platform/HttpClient.h>

#include "TempDir.h"

// A real peer process for the cloud clients' tests, on 127.0.0.1, with its data in a temp folder.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess() { stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts program with args; its stdout and stderr go to log.
    bool spawn(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& log,
               const std::filesystem::path& cwd = {}, const std::vector<std::string>& env = {});
    void stop();  // SIGTERM, then SIGKILL after a few seconds; waits for it
    void kill_now();
    bool running() const { return _pid > 0; }

private:
    pid_t _pid = -1;
};

// velquor-cloud built from cloud/, on a free port.
class CloudServer {
public:
    CloudServer();
    bool ok() const { return !_url.empty(); }
    const std::string& url() const { return _url; }  // "http://127.0.0.1:PORT"
    const std::filesystem::path& data_dir() const { return _data; }
    std::string log() const;
    // The newest mail to email whose link has mode (verifyEmail, resetPassword): its oobCode.
    std::optional<std::string> mail_code(const std::string& email, const std::string& mode) const;
    void kill_now() { _process.kill_now(); }

private:
    TempDir _dir;
    std::filesystem::path _data;
    PeerProcess _process;
    std::string _url;
};

// The Firebase Auth emulator from node_modules/firebase-tools, offline, answering like a current
// production project (e-mail enumeration protection on). ok() is false when firebase-tools is missing.
class AuthEmulator {
public:
    AuthEmulator();
    bool installed() const { return _installed; }
    bool ok() const { return !_url.empty(); }
    const std::string& url() const { return _url; }
    std::string log() const;
    std::optional<std::string> oob_code(const std::string& email, const std::string& request_type) const;

private:
    TempDir _dir;
    PeerProcess _process;
    bool _installed = false;
    std::string _url;
};

// One plain request for the tests' own use (setting up what the clients do not offer).
platform::HttpResponse plain_request(const std::string& method, const std::string& url, const std::string& body = "",
                                     std::vector<std::pair<std::string, std::string>> headers = {});
