/*
 * Runs a complete server inside the test process and gives tests short calls for its HTTP
 * endpoints. The constructor fills _settings, lets the test's tweak override them, starts the
 * server and writes the port it was given back into _settings, so that restart() comes up on the
 * same port and data. Requests go through http_request, while the mail helpers read the outbox
 * folder on disk. The temporary folder is declared before the server and is therefore removed
 * after it is gone.
 */
#include "test_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <regex>

namespace velquor::cloud::test {

TempDir::TempDir() {
    // mkdtemp writes over the XXXXXX in place, so it needs the string's own buffer; tmpl then
    // holds the real name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velquor-cloud-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    _path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_path, ec);
}

std::string documents_path(const std::string& project) { return "/v1/projects/" + project + "/databases/(default)/documents"; }

TestServer::TestServer(std::function<void(Settings&)> tweak) {
    _settings.port = 0;
    _settings.data_dir = _dir.path() / "data";
    _settings.threads = 2;
    _settings.hash_threads = 2;
    _settings.access_log = "off";
    // Tests sign up many accounts from one address; the limit tests set their own.
    _settings.address_attempts_per_minute = 100000;
    // Firestore's semantics are tested on documents of any shape here, apart from the game's collections.
    _settings.open_collections = {"scratch"};
    if (tweak) tweak(_settings);
    _server = std::make_unique<CloudServer>(_settings);
    _server->start();
    _settings.port = _server->port();
}

TestServer::~TestServer() { stop(); }

void TestServer::stop() {
    if (_server) _server->stop();
}

void TestServer::restart() {
    _server->stop();
    // The old object goes only when the new one has been built, so stop() must already have let go
    // of what both need.
    _server = std::make_unique<CloudServer>(_settings);
    _server->start();
}

HttpAnswer TestServer::auth(const std::string& op, const nlohmann::json& body, const std::string& key) {
    return http_request(port(), "POST", "/identitytoolkit.googleapis.com/v1/accounts:" + op + "?key=" + key, body.dump());
}

HttpAnswer TestServer::refresh_form(const std::string& form_body) {
    return http_request(port(), "POST", "/securetoken.googleapis.com/v1/token?key=test-key", form_body,
                        {{"Content-Type", "application/x-www-form-urlencoded"}});
}

HttpAnswer TestServer::doc(const std::string& method, const std::string& path, const std::string& body, const std::string& id_token) {
    std::map<std::string, std::string> headers;
    if (!id_token.empty()) headers["Authorization"] = "Bearer " + id_token;
    std::string sep = path.empty() || path[0] == ':' ? "" : "/";
    return http_request(port(), method, documents_path() + sep + path, body, headers);
}

HttpAnswer TestServer::top(size_t limit, const std::string& id_token, const std::string& collection) {
    nlohmann::json q = {{"structuredQuery",
                         {{"from", {{{"collectionId", collection}}}},
                          {"orderBy", {{{"field", {{"fieldPath", "score"}}}, {"direction", "DESCENDING"}}}},
                          {"limit", limit}}}};
    return doc("POST", ":runQuery", q.dump(), id_token);
}

Account TestServer::sign_up(const std::string& email, const std::string& password) {
    auto a = auth("signUp", {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    // EXPECT does not end the test: after a refused sign-up whose answer is a JSON object, missing
    // members come back as empty strings.
    EXPECT_EQ(a.status, 200u) << a.body;
    auto j = a.json();
    return {j.value("localId", ""), j.value("email", ""), j.value("idToken", ""), j.value("refreshToken", "")};
}

std::string TestServer::latest_code(const std::string& mode) const {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(_settings.data_dir / "outbox")) files.push_back(e.path());
    // Sorting through reverse iterators puts the largest path first, which is the newest mail as
    // long as file names sort by time.
    std::sort(files.rbegin(), files.rend());
    // The code is returned as it stands in the link, with percent escapes left in.
    std::regex link("mode=" + mode + "&oobCode=([A-Za-z0-9_%-]+)");
    for (const auto& f : files) {
        std::ifstream in(f);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::smatch m;
        if (std::regex_search(text, m, link)) return m[1];
    }
    return "";
}

size_t TestServer::outbox_size() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(_settings.data_dir / "outbox")) ++n;
    return n;
}

}  // namespace velquor::cloud::test
