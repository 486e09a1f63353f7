#pragma once
// What the handlers need from a database, and nothing of how it is done: SQLite is the embedded
// default; another engine (PostgreSQL) implements the same two interfaces. Reads run on the request
// threads; writes are handed to the storage, which runs them in transactions and reports when they are
// durable, so that an answer is only sent for a write that survives a crash.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velquor::cloud {

struct UserRecord {
    std::string uid;
    std::string email;          // lower case
    std::string password_hash;  // Argon2id in the PHC string form
    bool email_verified = false;
    bool disabled = false;
    int64_t created_ms = 0;
    int64_t last_login_ms = 0;
    int64_t password_updated_ms = 0;
    int64_t valid_since_s = 0;
    int64_t last_refresh_ms = 0;
    // Raised when the password changes; ID tokens carry it, so that older ones are refused at once
    // (a time in whole seconds cannot tell apart tokens issued in the same second).
    int64_t token_version = 0;
    std::string display_name;  // "" when not set
    std::string photo_url;
};

struct RefreshGrant {
    std::string token_hash;  // SHA-256 of the token: the token itself is never stored
    std::string uid;
    int64_t created_ms = 0;
    int64_t expires_ms = 0;
    bool revoked = false;
};

// A refresh token's grant with its account, read together (one read per token refresh).
struct RefreshLookup {
    RefreshGrant grant;
    std::optional<UserRecord> user;  // empty when the account is gone
};

struct OobCode {
    std::string code_hash;  // SHA-256 of the code
    std::string uid;
    std::string email;
    std::string kind;  // VERIFY_EMAIL or PASSWORD_RESET
    int64_t expires_ms = 0;
};

struct StoredDocument {
    std::string collection;
    std::string id;
    // The fields as stored and as served: a JSON object of Firestore Values by field name, in canonical
    // form and in the order the client wrote them. Parsed only where a mask, a rule or an order needs them.
    std::string encoded = "{}";
    int64_t create_us = 0;
    int64_t update_us = 0;
};

struct DocumentStamp {
    int64_t create_us = 0;
    int64_t update_us = 0;
};

// Thrown by a write's apply to undo what it did: the refusal it has recorded is the answer, not a fault.
struct WriteRefused : std::exception {
    const char* what() const noexcept override { return "write refused"; }
};

// The operations a write may do; every call of one write belongs to one transaction.
class WriteTransaction {
public:
    virtual ~WriteTransaction() = default;
    virtual std::optional<UserRecord> user_by_id(const std::string& uid) = 0;
    virtual std::optional<UserRecord> user_by_email(const std::string& email) = 0;
    virtual void put_user(const UserRecord& user) = 0;
    // Removes the account with its refresh tokens and codes; its documents stay, as in Firebase.
    virtual void delete_user(const std::string& uid) = 0;
    virtual void put_refresh_token(const RefreshGrant& grant) = 0;
    virtual void revoke_refresh_tokens(const std::string& uid) = 0;
    virtual std::optional<OobCode> oob_code(const std::string& code_hash) = 0;
    virtual void put_oob_code(const OobCode& code) = 0;
    virtual void delete_oob_code(const std::string& code_hash) = 0;
    virtual std::optional<StoredDocument> document(const std::string& collection, const std::string& id) = 0;
    // Whether the document exists and its times, without its fields.
    virtual std::optional<DocumentStamp> document_stamp(const std::string& collection, const std::string& id) = 0;
    // order_fields: for collections that can be queried, the document's fields parsed, whose top-level
    // values the order index is kept up to date with; null for the others.
    virtual void put_document(const StoredDocument& doc, const nlohmann::ordered_json* order_fields) = 0;
    virtual void delete_document(const std::string& collection, const std::string& id) = 0;
};

// A query of one collection: ordered by one field (ties by document id in the same direction) or by id
// alone, optionally bounded by range or equality filters on one field (the order field, or any field when
// ordered by id and the filter is an equality).
struct QueryBound {
    nlohmann::ordered_json value;  // a canonical Value
    bool inclusive = true;
};
struct DocumentQuery {
    std::string collection;
    std::string order_field = "__name__";
    bool descending = false;
    std::string filter_field;  // empty when there is no filter
    std::optional<QueryBound> lower, upper;
    size_t limit = 100;
};

class Storage {
public:
    virtual ~Storage() = default;

    virtual std::optional<UserRecord> user_by_id(const std::string& uid) = 0;
    virtual std::optional<UserRecord> user_by_email(const std::string& email) = 0;
    virtual std::optional<RefreshLookup> refresh_token(const std::string& token_hash) = 0;
    virtual std::optional<OobCode> oob_code(const std::string& code_hash) = 0;
    virtual std::optional<StoredDocument> document(const std::string& collection, const std::string& id) = 0;
    // Documents that have `field`, ordered by it as Firestore orders values (ties by document id).
    virtual std::vector<StoredDocument> ordered_documents(const std::string& collection, const std::string& field, bool descending,
                                                          size_t limit) = 0;
    virtual std::vector<StoredDocument> query(const DocumentQuery& query) = 0;

    // Runs `apply` in a transaction on the storage's writer; then `done(true)` once the transaction is
    // committed durably, or `done(false)` when `apply` threw or the commit failed, in which case nothing of
    // it was kept. `done` runs on the writer: keep it short.
    virtual void write(std::function<void(WriteTransaction&)> apply, std::function<void(bool committed)> done) = 0;
    // Records a token refresh for accounts:lookup's lastRefreshAt; folded into a later write, never waited for.
    virtual void note_refresh(const std::string& uid, int64_t ms) = 0;

    virtual bool healthy() = 0;
    // Commits what is queued and closes; no call after this.
    virtual void close() = 0;
};

}  // namespace velquor::cloud
