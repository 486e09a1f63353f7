#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <platform/AccountClient.h>
#include <platform/DataDir.h>
#include <platform/DocumentClient.h>
#include <platform/HttpClient.h>
#include <platform/VirtualClock.h>

#include "TempDir.h"
#include "engine/SceneTree.h"

// The real HTTP client with a record of every request sent through it, and when (on the game clock).
class RecordingHttpClient : public platform::HttpClient {
public:
    struct Sent {
        platform::HttpRequest request;
        double at;
    };
    RecordingHttpClient(std::unique_ptr<platform::HttpClient> inner, const engine::Clock& clock)
        : _inner(std::move(inner)), _clock(clock) {}
    uint64_t send(platform::HttpRequest request, Done done) override {
        sent.push_back({request, _clock.now()});
        return _inner->send(std::move(request), std::move(done));
    }
    void cancel(uint64_t id) override { _inner->cancel(id); }
    size_t in_flight() const override { return _inner->in_flight(); }
    void poll(double max_wait) override { _inner->poll(max_wait); }

    std::vector<Sent> sent;
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const auto& s : sent) n += s.request.url.find(part) != std::string::npos;
        return n;
    }

private:
    std::unique_ptr<platform::HttpClient> _inner;
    const engine::Clock& _clock;
};

// One game's worth of cloud clients: a tree on a virtual clock, the real HTTP client, a data folder.
struct CloudClients {
    explicit CloudClients(platform::CloudEndpoints endpoints, const std::filesystem::path& data = {})
        : tree(clock),
          http(platform::make_curl_http_client(), clock),
          data_dir(data.empty() ? own.path() : data),
          accounts(platform::make_firebase_account_client(http, tree, data_dir, endpoints)),
          documents(platform::make_firestore_document_client(http, tree, *accounts, endpoints)) {}

    // Runs the event loop until the answer comes: network answers, deferred calls, and the timers of
    // retry pauses (the virtual clock jumps to them once nothing is in flight).
    template <class T>
    platform::CloudResult<T> await(const std::function<void(std::function<void(platform::CloudResult<T>)>)>& start) {
        std::optional<platform::CloudResult<T>> got;
        tree.run_event([&] { start([&](platform::CloudResult<T> r) { got = std::move(r); }); });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!got && std::chrono::steady_clock::now() < give_up) {
            http.poll(0.02);
            tree.flush();
            if (!got && http.in_flight() == 0 && tree.pending_calls() == 0) {
                if (auto due = tree.next_timer_due()) {
                    if (*due > clock.now()) clock.set(*due);
                    tree.run_due_timers();
                }
            }
        }
        if (!got) {
            ADD_FAILURE() << "no answer";
            return platform::CloudError{-1, "TEST", "no answer"};
        }
        return std::move(*got);
    }

    platform::VirtualClock clock;
    engine::SceneTree tree;
    RecordingHttpClient http;
    TempDir own;
    platform::DataDir data_dir;
    std::unique_ptr<platform::AccountClient> accounts;
    std::unique_ptr<platform::DocumentClient> documents;
};

inline platform::CloudEndpoints endpoints_at(const std::string& auth_root, const std::string& store_root) {
    platform::CloudSettings s;
    s.auth_url = auth_root;
    s.firestore_url = store_root;
    s.project_id = "demo-velquor";
    return platform::CloudEndpoints::from(s);
}
