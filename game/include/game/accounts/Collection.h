#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Signal.h"
#include "platform/DocumentClient.h"

namespace game {

// One collection of the document database as the game uses it: operations that return at once, and
// their answers as events. Answers to requests made before close() are dropped.
class Collection {
public:
    Collection(platform::DocumentClient& client, std::string name);
    ~Collection();

    const std::string& name() const { return _name; }

    // Runs once with the outcome, after the event: null for success, else the error (a sequence that
    // waits for an answer goes on from there).
    using Answered = std::function<void(const platform::CloudError*)>;

    engine::Signal<platform::StoredDocument> add_document;
    engine::Signal<platform::StoredDocument> get_document;
    engine::Signal<platform::StoredDocument> update_document;
    engine::Signal<int, std::string, std::string> error;  // code, status, message

    // An empty id lets the database choose one.
    void add(const std::string& id, const platform::DocumentFields& fields, Answered answered = {});
    void get(const std::string& id, Answered answered = {});
    void update(const std::string& id, const platform::DocumentFields& fields, Answered answered = {});
    void query_top(const std::string& order_by, int limit,
                   std::function<void(platform::CloudResult<std::vector<platform::StoredDocument>>)> done);

    void close();

private:
    template <class T>
    std::function<void(platform::CloudResult<T>)> _answer(engine::Signal<T>& event, Answered answered = {});

    platform::DocumentClient& _client;
    std::string _name;
    std::shared_ptr<const char> _life = std::make_shared<const char>(0);
};

}  // namespace game
