// Sign-ins wait for Argon2id on the hashing pool, never on a request thread: other requests are answered
// while they hash.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "test_server.h"

namespace velquor::cloud::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A request whose bytes are all written when the constructor returns; the answer is read later.
class SentRequest {
public:
    SentRequest(uint16_t port, const std::string& target, const std::string& body) : _socket(_io) {
        _socket.connect({asio::ip::make_address("127.0.0.1"), port});
        std::string bytes = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        asio::write(_socket, asio::buffer(bytes));
    }

    // The status code of the answer, read until the server closes.
    unsigned status() {
        std::string out;
        boost::system::error_code ec;
        char buf[4096];
        while (!ec) out.append(buf, _socket.read_some(asio::buffer(buf), ec));
        return out.rfind("HTTP/1.1 ", 0) == 0 ? static_cast<unsigned>(std::stoul(out.substr(9, 3))) : 0;
    }

private:
    asio::io_context _io;
    tcp::socket _socket;
};

TEST(CloudHashing, HealthAndDocumentReadsAreAnsweredWhileSignInsHash) {
    // One request thread: a hash run on it would hold up every other request. One hashing thread: the
    // sign-ins queue behind each other, so the last answer comes several hashes after the first.
    TestServer s([](Settings& st) {
        st.threads = 1;
        st.hash_threads = 1;
    });
    auto a = s.sign_up("busy@example.com", "busy-password");
    ASSERT_EQ(
        s.doc(
             "PATCH", "leaderboard/" + a.uid,
             R"({"fields":{"player_name":{"stringValue":"A"},"player_title":{"stringValue":"T"},"icon_index":{"integerValue":"0"},"score":{"integerValue":"7"}}})",
             a.id_token)
            .status,
        200u);

    constexpr int SIGN_INS = 6;
    std::atomic<int> answered{0};
    std::mutex mutex;
    std::condition_variable all_sent;
    int sent = 0;
    std::vector<int> sign_in_order(SIGN_INS, -1);
    std::vector<unsigned> sign_in_status(SIGN_INS, 0);
    std::vector<std::thread> threads;
    std::string body = nlohmann::json{{"email", a.email}, {"password", "busy-password"}, {"returnSecureToken", true}}.dump();
    for (int i = 0; i < SIGN_INS; ++i) {
        threads.emplace_back([&, i] {
            SentRequest req(s.port(), "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=test-key", body);
            {
                std::lock_guard lock(mutex);
                ++sent;
            }
            all_sent.notify_one();
            sign_in_status[i] = req.status();
            sign_in_order[i] = answered++;
        });
    }
    {
        std::unique_lock lock(mutex);
        all_sent.wait(lock, [&] { return sent == SIGN_INS; });
    }
    auto health = http_request(s.port(), "GET", "/health");
    int health_order = answered++;
    auto read = s.doc("GET", "leaderboard/" + a.uid);
    int read_order = answered++;
    for (auto& t : threads) t.join();

    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(read.status, 200u) << read.body;
    for (int i = 0; i < SIGN_INS; ++i) EXPECT_EQ(sign_in_status[i], 200u) << "sign-in " << i;
    int last_sign_in = *std::max_element(sign_in_order.begin(), sign_in_order.end());
    EXPECT_LT(health_order, last_sign_in);
    EXPECT_LT(read_order, last_sign_in);
}

}  // namespace
}  // namespace velquor::cloud::test
