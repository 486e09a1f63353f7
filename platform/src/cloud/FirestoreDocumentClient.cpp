// The document database on the Firestore REST v1 protocol, as documented for Google's hosted service
// and answered by its emulator and by velquor-cloud.
#include <platform/DocumentClient.h>

#include <platform/AccountClient.h>
#include <platform/FirestoreAnswers.h>

#include "CloudCall.h"
#include "UrlText.h"
#include "engine/SceneTree.h"

namespace platform {

namespace {

constexpr double DOCUMENT_TIMEOUT = 10;

bool is_valid_segment(const std::string& s) {
    // One path segment of a document name; Firestore's own limit is 1,500 bytes.
    return !s.empty() && s.size() <= 1500 && s != "." && s != ".." && s.find('/') == std::string::npos;
}

// Field paths outside [A-Za-z_][A-Za-z0-9_]* are quoted in backticks.
std::string field_path(const std::string& name) {
    bool simple = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) simple = simple && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (simple) return name;
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "`";
}

class FirestoreDocumentClient final : public DocumentClient {
public:
    FirestoreDocumentClient(HttpClient& http, engine::SceneTree& tree, AccountClient& accounts, CloudEndpoints endpoints)
        : _call(http, tree), _accounts(accounts), _e(std::move(endpoints)) {}

    void get(const std::string& collection, const std::string& id, Done<StoredDocument> done) override {
        if (!_check(collection, id, done)) return;
        HttpRequest r = _request("GET", _e.documents + "/" + percent_encode(collection) + "/" + percent_encode(id));
        _send(std::move(r), true, _one_document(std::move(done)));
    }

    void add(const std::string& collection, const std::string& id, const DocumentFields& fields, Done<StoredDocument> done) override {
        if (!is_valid_segment(collection) || (!id.empty() && !is_valid_segment(id)))
            return _refuse(std::move(done), "Invalid document path.");
        auto body = to_firestore_fields(fields);
        if (!body) return _refuse(std::move(done), "A value has no stored form.");
        std::string url = _e.documents + "/" + percent_encode(collection);
        if (!id.empty()) url += "?documentId=" + percent_encode(id);
        HttpRequest r = _request("POST", std::move(url));
        r.body = "{\"fields\":" + *body + "}";
        // With an id a second try meets ALREADY_EXISTS at worst; without one it could add twice.
        _send(std::move(r), !id.empty(), _one_document(std::move(done)));
    }

    void update(const std::string& collection, const std::string& id, const DocumentFields& fields, Done<StoredDocument> done) override {
        if (!_check(collection, id, done)) return;
        // Without a mask a PATCH replaces the whole document, so an empty write is refused, not sent.
        if (fields.empty()) return _refuse(std::move(done), "No fields to write.");
        auto body = to_firestore_fields(fields);
        if (!body) return _refuse(std::move(done), "A value has no stored form.");
        std::string url = _e.documents + "/" + percent_encode(collection) + "/" + percent_encode(id);
        char sep = '?';
        for (const auto& [name, value] : fields) {
            url += sep;
            url += "updateMask.fieldPaths=" + percent_encode(field_path(name));
            sep = '&';
        }
        HttpRequest r = _request("PATCH", std::move(url));
        r.body = "{\"fields\":" + *body + "}";
        _send(std::move(r), true, _one_document(std::move(done)));
    }

    void query_top(const std::string& collection, const std::string& order_by, int limit, Done<std::vector<StoredDocument>> done) override {
        if (!is_valid_segment(collection) || order_by.empty() || limit <= 0) {
            _call.later([done = std::move(done)] { done(CloudError{400, "INVALID_ARGUMENT", "Invalid query."}); });
            return;
        }
        std::string query = R"({"structuredQuery":{"from":[{"collectionId":)";
        append_json_string(query, collection);
        query += R"(}],"orderBy":[{"field":{"fieldPath":)";
        append_json_string(query, field_path(order_by));
        query += R"(},"direction":"DESCENDING"}],"limit":)" + std::to_string(limit) + "}}";
        HttpRequest r = _request("POST", _e.documents + ":runQuery");
        r.body = std::move(query);
        _send(std::move(r), true, [done = std::move(done)](CloudResult<std::string> answer) {
            if (!answer.ok()) return done(answer.error());
            // Read in one pass into the documents: on the game thread, a board of 100 rows.
            auto docs = read_query_answer(answer.value());
            if (!docs) return done(CloudError{200, "INTERNAL", "BAD_ANSWER"});
            done(std::move(*docs));
        });
    }

private:
    HttpRequest _request(std::string method, std::string url) const {
        HttpRequest r;
        r.method = std::move(method);
        r.url = std::move(url);
        r.headers = {{"Content-Type", "application/json"}};
        r.timeout_seconds = _e.timeout_seconds > 0 ? _e.timeout_seconds : DOCUMENT_TIMEOUT;
        return r;
    }

    template <class T>
    bool _check(const std::string& collection, const std::string& id, Done<T>& done) {
        if (is_valid_segment(collection) && is_valid_segment(id)) return true;
        _refuse(std::move(done), "Invalid document path.");
        return false;
    }

    template <class T>
    void _refuse(Done<T> done, std::string message) {
        _call.later([done = std::move(done), message = std::move(message)] { done(CloudError{400, "INVALID_ARGUMENT", message}); });
    }

    static Done<std::string> _one_document(Done<StoredDocument> done) {
        return [done = std::move(done)](CloudResult<std::string> answer) {
            if (!answer.ok()) return done(answer.error());
            auto doc = read_document_answer(answer.value());
            if (!doc) return done(CloudError{200, "INTERNAL", "BAD_ANSWER"});
            done(std::move(*doc));
        };
    }

    // With the current sign-in's token when someone is signed in. An answer saying the token is no
    // longer accepted (401) gets one refresh and one more try.
    // done gets the body of a 2xx answer, as it came; anything else as the error it stands for.
    void _send(HttpRequest request, bool idempotent, Done<std::string> done, bool retried = false) {
        std::weak_ptr<const char> life = _life;
        _accounts.id_token([this, life, request = std::move(request), idempotent, done = std::move(done),
                            retried](CloudResult<std::string> token) mutable {
            if (life.expired()) return;
            // A sign-in that cannot be renewed would only be refused; nobody signed in goes without a token.
            if (!token.ok() && token.error().status != "UNAUTHENTICATED") return done(token.error());
            const bool signed_in = token.ok();
            HttpRequest r = request;
            if (signed_in) r.headers.emplace_back("Authorization", "Bearer " + token.value());
            _call.send(std::move(r), idempotent,
                       [this, life, request = std::move(request), idempotent, done = std::move(done), retried,
                        signed_in](HttpResponse response) mutable {
                           if (signed_in && !retried && response.result == HttpResult::Success && response.status == 401) {
                               _accounts.refresh([this, life, request = std::move(request), idempotent,
                                                  done = std::move(done)](CloudResult<SignInRecord>) mutable {
                                   if (!life.expired()) _send(std::move(request), idempotent, std::move(done), true);
                               });
                               return;
                           }
                           if (response.result != HttpResult::Success || response.status < 200 || response.status >= 300)
                               return done(document_error(response));
                           done(std::move(response.body));
                       });
        });
    }

    CloudCall _call;
    AccountClient& _accounts;
    CloudEndpoints _e;
    std::shared_ptr<const char> _life = std::make_shared<const char>(0);
};

}  // namespace

std::unique_ptr<DocumentClient> make_firestore_document_client(HttpClient& http, engine::SceneTree& tree, AccountClient& accounts,
                                                               CloudEndpoints endpoints) {
    return std::make_unique<FirestoreDocumentClient>(http, tree, accounts, std::move(endpoints));
}

}  // namespace platform
