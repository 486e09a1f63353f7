/*
 * Runs real servers as child processes for the cloud tests and picks up the codes they would mail
 * to a user. A server's constructor spawns its program with output going to a log in its own temp
 * folder, polls until the server shows it is up, and only then sets _url; ok() looks at that
 * string alone, so a failed start shows as an empty address. Each child leads its own process
 * group, which is what stopping it signals.
 */
#include "CloudPeers.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <platform/Json.h>

#include "TestServer.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool wait_until(const std::function<bool()>& check, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last look after the deadline: the condition may have come true during the final sleep,
    // and with seconds at 0 this is the only check.
    return check();
}

}  // namespace

bool PeerProcess::spawn(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& log,
                        const std::filesystem::path& cwd, const std::vector<std::string>& env) {
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // These pointers lead into argv_s, as those of envp do into env_s, so neither vector may
    // change once they are taken.
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The caller's entries go before the inherited ones because getenv returns the first match: a
    // HOME given here hides the tests' own HOME further down.
    std::vector<std::string> env_s = env;
    for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setpgid(0, 0);                     // its own group, so that stop() reaches the children it starts (node's emulator)
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that crashes leaves no server behind
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. The parent's spawn() returns true all the same, so a bad
        // program path shows up later, as a server that does not answer.
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first and a stop() right
    // after spawn() has something to signal. The result is ignored: after the child's execve this
    // call fails, but the group is there.
    setpgid(pid, pid);
    _pid = pid;
    return true;
}

void PeerProcess::stop() {
    // With _pid at 0, the negated id would signal the tests' own process group.
    if (_pid <= 0) return;
    ::kill(-_pid, SIGTERM);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once, on reaping it. The wait
    // ends on that success, so the child is not asked for twice.
    const bool ended = wait_until([&] { return waitpid(_pid, &status, WNOHANG) == _pid; }, 10);
    if (!ended) {
        ::kill(-_pid, SIGKILL);
        waitpid(_pid, &status, 0);
    } else {
        ::kill(-_pid, SIGKILL);  // whatever it left behind in its group
    }
    // The pid is forgotten after reaping, since the system may give the number to another process
    // and the destructor calls stop() again.
    _pid = -1;
}

void PeerProcess::kill_now() {
    if (_pid <= 0) return;
    ::kill(-_pid, SIGKILL);
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
}

CloudServer::CloudServer() : _data(_dir.path() / "cloud-data") {
    const auto log = _dir.path() / "cloud.log";
    if (!_process.spawn(VELQUOR_CLOUD_BIN,
                        {"--port", "0", "--bind", "127.0.0.1", "--data-dir", _data.string(), "--access-log", "off", "--address-attempts",
                         "100000", "--account-failures", "100000", "--project", "demo-velquor", "--hash-threads", "2", "--threads", "2"},
                        log))
        return;
    const std::regex listening("listening on (http://127\\.0\\.0\\.1:[0-9]+)/");
    wait_until(
        [&] {
            std::smatch m;
            const std::string text = read_file(log);
            if (!std::regex_search(text, m, listening)) return false;
            _url = m[1];
            return true;
        },
        20);
}

std::string CloudServer::log() const { return read_file(_dir.path() / "cloud.log"); }

std::optional<std::string> CloudServer::mail_code(const std::string& email, const std::string& mode) const {
    std::vector<std::filesystem::path> mails;
    std::error_code ec;
    // A missing outbox sets ec and gives an empty loop, so the result is no code. Newest first
    // rests on the file names sorting by time.
    for (const auto& e : std::filesystem::directory_iterator(_data / "outbox", ec)) mails.push_back(e.path());
    std::sort(mails.rbegin(), mails.rend());
    const std::regex code("mode=" + mode + "&oobCode=([^&\\s\"<]+)");
    for (const auto& m : mails) {
        const std::string text = read_file(m);
        if (text.find("To: " + email + "\r\n") == std::string::npos) continue;
        std::smatch found;
        if (!std::regex_search(text, found, code)) continue;
        std::string raw = found[1], decoded;
        for (size_t i = 0; i < raw.size(); ++i) {
            // "a%2Db" becomes "a-b": two hex digits are read and skipped. A percent sign with
            // fewer than two characters after it is copied as it is.
            if (raw[i] == '%' && i + 2 < raw.size()) {
                decoded += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += raw[i];
            }
        }
        return decoded;
    }
    return std::nullopt;
}

AuthEmulator::AuthEmulator() {
    const std::filesystem::path cli = std::filesystem::path(VELQUOR_REPO) / "node_modules/firebase-tools/lib/bin/firebase.js";
    _installed = std::filesystem::exists(cli);
    if (!_installed) return;
    const uint16_t port = closed_port(), hub = closed_port(), logging = closed_port();
    const auto emu = _dir.path() / "emulator";
    std::filesystem::create_directories(emu);
    platform::Json config = {{"emulators",
                              {{"auth", {{"host", "127.0.0.1"}, {"port", port}}},
                               {"hub", {{"host", "127.0.0.1"}, {"port", hub}}},
                               {"logging", {{"host", "127.0.0.1"}, {"port", logging}}},
                               {"ui", {{"enabled", false}}}}}};
    std::ofstream(emu / "firebase.json") << config.dump();
    // Offline: no login, no update check, no usage reporting, its config inside the temp folder.
    const std::vector<std::string> env = {"HOME=" + emu.string(), "XDG_CONFIG_HOME=" + (emu / ".config").string(), "NO_UPDATE_NOTIFIER=1",
                                          "CI=true"};
    if (!_process.spawn(VELQUOR_NODE, {cli.string(), "emulators:start", "--only", "auth", "--project", "demo-velquor"},
                        _dir.path() / "emulator.log", emu, env))
        return;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const bool up = wait_until(
        [&] {
            // Until the emulator listens there is no 200, and the authEmulator key tells its
            // answer from that of another server on the port.
            auto r = plain_request("GET", base + "/");
            auto j = platform::parse_json(r.body);
            return r.status == 200 && j && j->contains("authEmulator");
        },
        150);
    if (!up) return;
    auto cfg = plain_request("PATCH", base + "/emulator/v1/projects/demo-velquor/config",
                             R"({"signIn":{"allowDuplicateEmails":false},"emailPrivacyConfig":{"enableImprovedEmailPrivacy":true}})",
                             {{"Content-Type", "application/json"}, {"Authorization", "Bearer owner"}});
    // The address is set only after the settings were accepted, so ok() also means that the e-mail
    // privacy setting is in force.
    if (cfg.status == 200) _url = base;
}

std::string AuthEmulator::log() const { return read_file(_dir.path() / "emulator.log"); }

std::optional<std::string> AuthEmulator::oob_code(const std::string& email, const std::string& request_type) const {
    auto r = plain_request("GET", _url + "/emulator/v1/projects/demo-velquor/oobCodes");
    auto j = platform::parse_json(r.body);
    if (!j || !j->contains("oobCodes")) return std::nullopt;
    std::optional<std::string> found;
    // There is no break, so a later entry for the same address and type replaces an earlier one.
    for (const auto& c : (*j)["oobCodes"])
        if (c.value("email", "") == email && c.value("requestType", "") == request_type) found = c.value("oobCode", "");
    return found;
}

platform::HttpResponse plain_request(const std::string& method, const std::string& url, const std::string& body,
                                     std::vector<std::pair<std::string, std::string>> headers) {
    auto http = platform::make_curl_http_client();
    platform::HttpRequest r;
    r.method = method;
    r.url = url;
    r.body = body;
    r.headers = std::move(headers);
    std::optional<platform::HttpResponse> got;
    http->send(std::move(r), [&](platform::HttpResponse a) { got = std::move(a); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!got && std::chrono::steady_clock::now() < until) http->poll(0.05);
    // Without an answer within 20 seconds the caller gets a default response, not an error, and
    // has to check status or body itself.
    return got.value_or(platform::HttpResponse{});
}
