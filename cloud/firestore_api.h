#pragma once
// Firestore REST v1 for the game's collections, on the emulator's paths
// (/v1/projects/{p}/databases/(default)/documents/...): get, create, PATCH with and without an update
// mask and with currentDocument.exists, delete, and runQuery with one orderBy and a limit. Every
// operation is judged by the security rules; writes are answered only once they are durable.
#include <optional>
#include <string>

#include "cloud/account_states.h"
#include "cloud/http_message.h"
#include "cloud/id_token_signer.h"
#include "cloud/query_cache.h"
#include "cloud/storage.h"

namespace velquor::cloud {

class FirestoreApi : public RequestHandler {
public:
    static constexpr std::string_view PREFIX = "/v1/projects/";
    static constexpr size_t MAX_QUERY_RESULTS = 100;

    FirestoreApi(std::string project, Storage& storage, IdTokenSigner& signer, AccountStates& states)
        : _project(std::move(project)), _storage(storage), _signer(signer), _states(states) {}
    void handle(const RequestContext& context, Reply reply) override;

private:
    struct Call;  // one request, its caller and the document it names
    void get(const Call& call, Reply reply);
    void create(const Call& call, Reply reply);
    void patch(const Call& call, Reply reply);
    void remove(const Call& call, Reply reply);
    void run_query(const Call& call, Reply reply);

    std::string document_name(const std::string& collection, const std::string& id) const;
    nlohmann::ordered_json document_json(const StoredDocument& doc) const;

    std::string _project;
    Storage& _storage;
    IdTokenSigner& _signer;
    AccountStates& _states;
    QueryCache _cache;
};

}  // namespace velquor::cloud
