#pragma once
// Firestore REST v1 for the game's collections, on the emulator's paths
// (/v1/projects/{p}/databases/(default)/documents/...): get, create, PATCH with and without an update
// mask and with currentDocument preconditions, delete; commit, batchGet, beginTransaction and rollback
// as Firebase's SDKs send them; runQuery with one order (and the implicit order on __name__), equality
// and range filters on one field and a limit. Every operation is judged by the security rules; writes
// are answered only once they are durable.
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "cloud/auth/AccountStates.h"
#include "cloud/http/HttpMessage.h"
#include "cloud/auth/IdTokenSigner.h"
#include "cloud/documents/QueryCache.h"
#include "cloud/auth/RateLimiter.h"
#include "cloud/documents/SecurityRules.h"
#include "cloud/storage/Storage.h"

namespace velquor::cloud {

class FirestoreApi : public RequestHandler {
public:
    static constexpr std::string_view PREFIX = "/v1/projects/";
    static constexpr size_t MAX_QUERY_RESULTS = 100;
    static constexpr size_t MAX_WRITES = 500;  // per commit, as Firestore
    static constexpr size_t MAX_OPEN_TRANSACTIONS = 10000;
    static constexpr int64_t TRANSACTION_LIFETIME_MS = 270 * 1000;
    static constexpr unsigned REPORTS_PER_HOUR = 5;

    FirestoreApi(std::string project, Storage& storage, IdTokenSigner& signer, AccountStates& states,
                 std::vector<std::string> open_collections = {})
        : _project(std::move(project)),
          _storage(storage),
          _signer(signer),
          _states(states),
          _open_collections(std::move(open_collections)) {}
    void handle(const RequestContext& context, Reply reply) override;

    struct Write;  // one write of a commit, checked and in canonical form

private:
    struct Call;  // one request, its caller and the document it names
    void route(const RequestContext& context, Reply reply);
    void get(const Call& call, Reply reply);
    void create(const Call& call, Reply reply);
    void patch(const Call& call, Reply reply);
    void remove(const Call& call, Reply reply);
    void run_query(const Call& call, Reply reply);
    void commit(const Call& call, Reply reply);
    void batch_get(const Call& call, Reply reply);
    void begin_transaction(const Call& call, Reply reply);
    void rollback(const Call& call, Reply reply);

    // Runs the writes as one: all are kept or none. `answer` builds the body of the reply from the
    // documents as written (nothing for a deleted one) and the commit time.
    using Answer = std::function<std::string(const std::vector<std::optional<StoredDocument>>&, int64_t commit_us)>;
    void run_writes(std::vector<Write> writes, std::optional<std::string> uid, std::optional<std::string> transaction, Answer answer,
                    Reply reply);

    bool allowed(const RuleRequest& rule) const;
    bool queryable(const std::string& collection) const;
    std::string document_name(const std::string& collection, const std::string& id) const;
    // The document as Firestore answers it, its fields spliced in as stored.
    void append_document(std::string& out, const StoredDocument& doc) const;
    std::string document_text(const StoredDocument& doc) const;

    struct OpenTransaction {
        std::optional<std::string> uid;
        bool read_only = false;
        int64_t expires_ms = 0;
        std::unordered_map<std::string, int64_t> reads;  // "collection/id" → update time read (0: missing)
    };
    std::optional<std::string> open_transaction(const std::optional<std::string>& uid, bool read_only);

    std::string _project;
    Storage& _storage;
    IdTokenSigner& _signer;
    AccountStates& _states;
    std::vector<std::string> _open_collections;
    QueryCache _cache;
    RateLimiter _reports{REPORTS_PER_HOUR, 3600 * 1000};
    std::mutex _transactions_mutex;
    std::unordered_map<std::string, OpenTransaction> _transactions;
};

}  // namespace velquor::cloud
