/*
 * Drives the curl and offline HTTP clients through send, poll and cancel. The curl tests mostly
 * talk to scripted servers on the loopback address, where a lambda picks the reply to each
 * request. A request goes out with a callback, and its outcome arrives only while the caller
 * polls, so fetch wraps that loop for tests that need just the answer. The others poll by hand to
 * pin down when, on which thread and whether a callback runs.
 */
#include <platform/HttpClient.h>

#include <link.h>

#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "TestServer.h"

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpResult;
using Reply = TestServer::Reply;

namespace {

// Tests change single fields of the returned request; the 10 seconds bound a transfer well inside
// the 30 that fetch waits.
HttpRequest get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    r.timeout_seconds = 10;
    return r;
}

// Polls until the request is answered. The real-time bound only keeps a broken client from hanging
// the suite; nothing is asserted about how long it took.
HttpResponse fetch(HttpClient& client, HttpRequest request) {
    std::optional<HttpResponse> got;
    client.send(std::move(request), [&](HttpResponse r) { got = std::move(r); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!got && std::chrono::steady_clock::now() < give_up) client.poll(0.1);
    if (!got) ADD_FAILURE() << "no answer";
    // A missing answer has already been recorded as a failure, so the caller gets a default
    // response and its own checks still run.
    return got.value_or(HttpResponse{});
}

// Builds a reply with the whole body as one chunk, its size in hexadecimal: 1000 bytes are
// announced as "3e8". There is no Content-Length, so the total is not known from the headers.
std::string chunked(size_t total) {
    std::string body(total, 'x');
    char size[32];
    std::snprintf(size, sizeof size, "%zx", total);
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + std::string(size) + "\r\n" + body +
           "\r\n0\r\n\r\n";
}

}  // namespace

TEST(CurlHttpClient, AnyStatusIsSuccessWithItsStatusAndBody) {
    for (int status : {200, 404, 500}) {
        TestServer server(
            [status](const std::string&) { return TestServer::answer(status, "page " + std::to_string(status), "X-Kind: scripted\r\n"); });
        auto client = platform::make_curl_http_client();
        HttpResponse r = fetch(*client, get(server.url()));
        EXPECT_EQ(r.result, HttpResult::Success) << status;
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, "page " + std::to_string(status));
        bool saw_header = false;
        // Searches all headers, since the reply may carry others and their order is not part of
        // the check.
        for (const auto& [name, value] : r.headers) saw_header |= name == "X-Kind" && value == "scripted";
        EXPECT_TRUE(saw_header);
    }
}

TEST(CurlHttpClient, SendsMethodHeadersAndBody) {
    TestServer server([](const std::string&) { return TestServer::answer(201, ""); });
    auto client = platform::make_curl_http_client();
    HttpRequest request = get(server.url("/v1/accounts:signUp?key=k"));
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"returnSecureToken":true})";
    EXPECT_EQ(fetch(*client, request).status, 201);

    const auto requests = server.requests();
    // Exactly one request also shows that the POST was not sent twice.
    ASSERT_EQ(requests.size(), 1u);
    const std::string& seen = requests[0];
    // rfind with position 0 can match only at the start, so this tests a prefix. It also shows
    // that the query string and the colon in the path go out unaltered.
    EXPECT_EQ(seen.rfind("POST /v1/accounts:signUp?key=k HTTP/1.1\r\n", 0), 0u) << seen;
    // The leading line break ties the name to the start of a header line; in the next check the
    // blank line ties the JSON to the start of the body.
    EXPECT_NE(seen.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
    EXPECT_NE(seen.find("\r\n\r\n{\"returnSecureToken\":true}"), std::string::npos);
}

TEST(CurlHttpClient, FollowsRedirectsUpToTheLimit) {
    TestServer server([](const std::string& request) {
        if (request.rfind("GET /end ", 0) == 0) return TestServer::answer(200, "arrived");
        if (request.rfind("GET /hop ", 0) == 0) return TestServer::answer(302, "", "Location: /end\r\n");
        // Any other path, "/loop" included, redirects to "/loop", so that chain never ends by
        // itself.
        return TestServer::answer(302, "", "Location: /loop\r\n");
    });
    auto client = platform::make_curl_http_client();
    EXPECT_EQ(fetch(*client, get(server.url("/hop"))).body, "arrived");

    HttpRequest loop = get(server.url("/loop"));
    loop.max_redirects = 3;
    EXPECT_EQ(fetch(*client, loop).result, HttpResult::RedirectLimitReached);

    HttpRequest unfollowed = get(server.url("/hop"));
    // Zero means redirects are not followed at all: the 302 comes back as an ordinary successful
    // answer, whereas running out of a limit of 3 is an error.
    unfollowed.max_redirects = 0;
    HttpResponse r = fetch(*client, unfollowed);
    EXPECT_EQ(r.result, HttpResult::Success);
    EXPECT_EQ(r.status, 302);
}

// One row of the table below: how the server behaves, how the request is set up, and the result
// the client must report.
struct FailureCase {
    const char* name;
    Reply reply;
    bool speak_first;
    std::string scheme;
    size_t body_limit;
    double timeout;
    HttpResult expected;
};

TEST(CurlHttpClient, ReportsWhyNoAnswerArrived) {
    Reply close{Reply::Kind::Close, ""};
    Reply hang{Reply::Kind::Hang, ""};
    Reply garbage{Reply::Kind::Send, "this is not TLS at all\r\n"};
    // Each row changes little from a plain request. The two limit rows send 1000 bytes against a
    // limit of 100, once with the length announced and once chunked. The cut body promises 100
    // bytes and delivers the 5 of "short". Only the server that never answers gets the 0.3 second
    // timeout, which keeps the test quick.
    const FailureCase cases[] = {
        {"closes without answering", close, false, "http", 1 << 20, 10, HttpResult::NoResponse},
        {"plain text where TLS should be", garbage, true, "https", 1 << 20, 10, HttpResult::TlsHandshakeError},
        {"announced body over the limit", TestServer::answer(200, std::string(1000, 'x')), false, "http", 100, 10,
         HttpResult::BodySizeLimitExceeded},
        {"chunked body over the limit", Reply{Reply::Kind::Send, chunked(1000)}, false, "http", 100, 10, HttpResult::BodySizeLimitExceeded},
        {"body cut short", Reply{Reply::Kind::Send, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"}, false, "http", 1 << 20, 10,
         HttpResult::ChunkedBodySizeMismatch},
        {"never answers", hang, false, "http", 1 << 20, 0.3, HttpResult::Timeout},
    };
    for (const auto& c : cases) {
        TestServer server([&c](const std::string&) { return c.reply; }, c.speak_first);
        auto client = platform::make_curl_http_client();
        // Built by hand because the scheme varies: the https row has to reach a server that sends
        // plain text.
        HttpRequest request = get(c.scheme + "://127.0.0.1:" + std::to_string(server.port()) + "/");
        request.body_limit = c.body_limit;
        request.timeout_seconds = c.timeout;
        HttpResponse r = fetch(*client, request);
        EXPECT_EQ(r.result, c.expected) << c.name << ": got " << platform::http_result_name(r.result);
        // Holds even for rows whose server sent a 200 and part of a body: a failed request passes
        // on neither the status nor the partial data.
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_TRUE(r.body.empty()) << c.name;
    }
}

TEST(CurlHttpClient, ReportsUnreachableAndRefusedAddresses) {
    // The ".invalid" domain is reserved and never resolves. The last three rows show that other
    // schemes, and an address with no scheme, are refused as RequestFailed.
    const std::pair<std::string, HttpResult> cases[] = {
        {"http://127.0.0.1:" + std::to_string(closed_port()) + "/", HttpResult::CantConnect},
        {"https://nowhere.invalid/", HttpResult::CantResolve},
        {"ftp://127.0.0.1/file", HttpResult::RequestFailed},
        {"file:///etc/passwd", HttpResult::RequestFailed},
        {"127.0.0.1/", HttpResult::RequestFailed},
    };
    // One client serves every row, so a failed request must leave it usable for the next.
    auto client = platform::make_curl_http_client();
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(fetch(*client, get(url)).result, expected) << url;
    }
}

TEST(CurlHttpClient, CompletesOnlyInsidePollOnTheCallingThread) {
    TestServer server([](const std::string&) { return TestServer::answer(200, "ok"); });
    // Covers a real transfer and a URL refused for its scheme. The refusal could be known inside
    // send, yet it too has to wait for poll.
    for (std::string url : {server.url(), std::string("gopher://127.0.0.1/")}) {
        auto client = platform::make_curl_http_client();
        bool in_poll = false;
        int calls = 0;
        std::thread::id called_on;
        client->send(get(url), [&](HttpResponse) {
            ++calls;
            EXPECT_TRUE(in_poll) << url;
            called_on = std::this_thread::get_id();
        });
        EXPECT_EQ(calls, 0) << url;
        // A refused request counts as in flight until its callback has run.
        EXPECT_EQ(client->in_flight(), 1u);
        // At most 300 polls of 0.1 seconds, so a client that never completes fails the count below
        // instead of hanging.
        for (int i = 0; i < 300 && calls == 0; ++i) {
            in_poll = true;
            client->poll(0.1);
            in_poll = false;
        }
        EXPECT_EQ(calls, 1) << url;
        EXPECT_EQ(called_on, std::this_thread::get_id());
        EXPECT_EQ(client->in_flight(), 0u);
    }
}

TEST(CurlHttpClient, CancelledRequestsNeverComplete) {
    TestServer hanging([](const std::string&) { return Reply{Reply::Kind::Hang, ""}; });
    TestServer quick([](const std::string&) { return TestServer::answer(200, "ok"); });
    auto client = platform::make_curl_http_client();
    int cancelled_calls = 0;
    std::optional<HttpResponse> kept;

    const uint64_t in_transfer = client->send(get(hanging.url()), [&](HttpResponse) { ++cancelled_calls; });
    const uint64_t refused = client->send(get("mailto:a@b.c"), [&](HttpResponse) { ++cancelled_calls; });
    client->send(get(quick.url()), [&](HttpResponse r) { kept = std::move(r); });
    client->cancel(refused);  // before the poll that would have delivered its failure
    // Gives the client a turn with the hanging request, so the next cancel meets one already under
    // way. The refused request would have reported here had it not been cancelled.
    client->poll(0);
    client->cancel(in_transfer);  // still in transfer: that server never answers
    client->cancel(12345);        // unknown ids are ignored
    for (int i = 0; i < 300 && !kept; ++i) client->poll(0.1);

    EXPECT_EQ(cancelled_calls, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body, "ok");
    // The hanging server never answers, so reaching zero shows that cancel itself takes a request
    // out of the count.
    EXPECT_EQ(client->in_flight(), 0u);
}

TEST(CurlHttpClient, ACompletionMayCancelAnotherThatHasAlsoArrived) {
    auto client = platform::make_curl_http_client();
    int second_calls = 0;
    uint64_t second = 0;
    // The callback captures second by reference because its id exists only after the next send. It
    // is read during poll, by which time it has been assigned.
    client->send(get("ftp://first"), [&](HttpResponse) { client->cancel(second); });
    second = client->send(get("ftp://second"), [&](HttpResponse) { ++second_calls; });
    // Both URLs are refused, so both outcomes are ready in this one poll. The client has to notice
    // the cancellation between two deliveries, and the first request must be delivered first.
    client->poll(0);
    EXPECT_EQ(second_calls, 0);
    EXPECT_EQ(client->in_flight(), 0u);
}

TEST(CurlHttpClient, OpensLibcurlAtItsFirstRequestNotWhenMade) {
    // An offline game still makes its client; loading libcurl's thirty libraries was most of a start-up.
    auto libcurl_loaded = [] {
        bool found = false;
        // Walks the shared objects loaded in this process. The callback is a plain C function
        // pointer and cannot capture, so found travels through the void pointer; returning 0
        // continues the walk.
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* seen) {
                if (info->dlpi_name && std::string_view(info->dlpi_name).find("libcurl") != std::string_view::npos) *static_cast<bool*>(seen) = true;
                return 0;
            },
            &found);
        return found;
    };
    // Loading is per process, so once another test has made a request the state before the first
    // one can no longer be observed.
    if (libcurl_loaded()) GTEST_SKIP() << "an earlier test in this process opened libcurl";
    auto client = platform::make_curl_http_client();
    EXPECT_FALSE(libcurl_loaded());
    TestServer server([](const std::string&) { return TestServer::answer(200, "up"); });
    EXPECT_EQ(fetch(*client, get(server.url())).body, "up");
    // Also proves that the probe recognises the library, without which the earlier false would
    // mean little.
    EXPECT_TRUE(libcurl_loaded());
}

TEST(OfflineHttpClient, EveryRequestFailsToConnectAtTheNextPoll) {
    auto client = platform::make_offline_http_client();
    std::vector<HttpResult> results;
    client->send(get("https://example.com/"), [&](HttpResponse r) {
        results.push_back(r.result);
        // Sent from a completion: answered by the next poll, not this one.
        client->send(get("https://example.com/again"), [&](HttpResponse again) { results.push_back(again.result); });
    });
    // Records Success, a value this client should not produce, so a cancelled callback that ran
    // anyway would show up in the results.
    const uint64_t dropped = client->send(get("https://example.com/x"), [&](HttpResponse) { results.push_back(HttpResult::Success); });
    EXPECT_TRUE(results.empty());
    client->cancel(dropped);
    client->poll(0);
    EXPECT_EQ(results, std::vector<HttpResult>{HttpResult::CantConnect});
    client->poll(0);
    EXPECT_EQ(results, (std::vector<HttpResult>{HttpResult::CantConnect, HttpResult::CantConnect}));
}

TEST(HttpResultName, NamesAreDistinctUpperCase) {
    std::set<std::string_view> names;
    // Counts from 0 up to Timeout, so Timeout has to stay the last enumerator and the values
    // contiguous for every name to be checked. The set drops duplicates, so a shared name makes
    // the size below fall short.
    for (int i = 0; i <= static_cast<int>(HttpResult::Timeout); ++i) {
        std::string_view name = platform::http_result_name(static_cast<HttpResult>(i));
        names.insert(name);
        for (char c : name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '_') << name;
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(HttpResult::Timeout) + 1);
    EXPECT_EQ(platform::http_result_name(HttpResult::CantConnect), "CANT_CONNECT");
}
