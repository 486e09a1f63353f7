#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <platform/CloudEndpoints.h>
#include <platform/CloudResult.h>
#include <platform/FirestoreValues.h>

namespace engine {
class SceneTree;
}

namespace platform {

class AccountClient;
class HttpClient;

struct StoredDocument {
    std::string id;
    Json fields = Json::object();  // field name to plain value
};

// Collections of documents addressed by id. Requests carry the current sign-in's ID token when someone
// is signed in, and go without one otherwise. Every answer arrives later as an event on the game's
// thread, through the done of the request; a request that gets no answer in time ends as an error.
class DocumentClient {
public:
    template <class T>
    using Done = std::function<void(CloudResult<T>)>;

    virtual ~DocumentClient() = default;

    // A missing document is an error with code 404 and status "NOT_FOUND".
    virtual void get(const std::string& collection, const std::string& id, Done<StoredDocument> done) = 0;
    // A new document with exactly that id (409 "ALREADY_EXISTS" when it exists); with an empty id the
    // database chooses one, which the answer carries.
    virtual void add(const std::string& collection, const std::string& id, const DocumentFields& fields, Done<StoredDocument> done) = 0;
    // Writes the given fields and leaves the others as they are; a missing document is created.
    virtual void update(const std::string& collection, const std::string& id, const DocumentFields& fields, Done<StoredDocument> done) = 0;
    // The documents of a collection ordered by one field, highest first, at most limit of them.
    virtual void query_top(const std::string& collection, const std::string& order_by, int limit,
                           Done<std::vector<StoredDocument>> done) = 0;
};

// The Firestore REST v1 protocol over the target's HTTP client, with tokens from accounts.
std::unique_ptr<DocumentClient> make_firestore_document_client(HttpClient& http, engine::SceneTree& tree, AccountClient& accounts,
                                                               CloudEndpoints endpoints);

}  // namespace platform
