/*
 * Declares the SQLite form of WriteTransaction next to the row reads it shares with the pooled
 * readers. Each read takes its connection as an argument and returns an empty optional when no row
 * matches.
 */
#pragma once
// The operations of one write, on the writer's connection, inside the group's transaction.
#include "cloud/documents/FirestoreValues.h"
#include "cloud/storage/SqliteDb.h"
#include "cloud/storage/Storage.h"

namespace velquor::cloud {

// Reads shared by the writer's and the readers' connections.
std::optional<UserRecord> read_user(SqliteDb& db, std::string_view where_column, const std::string& value);
// Empty only when the token hash is unknown; a grant whose account is gone comes back with an
// empty user.
std::optional<RefreshLookup> read_refresh_lookup(SqliteDb& db, const std::string& token_hash);
std::optional<OobCode> read_oob_code(SqliteDb& db, const std::string& code_hash);
std::optional<StoredDocument> read_document(SqliteDb& db, const std::string& collection, const std::string& id);

// Keeps no state but the connection, so what one call writes is seen by the next call's reads
// before anything is committed.
class SqliteTransaction : public WriteTransaction {
public:
    // The connection is borrowed: it must outlive this object, and the caller opens and ends the
    // transaction around it.
    explicit SqliteTransaction(SqliteDb& db) : _db(db) {}

    std::optional<UserRecord> user_by_id(const std::string& uid) override;
    std::optional<UserRecord> user_by_email(const std::string& email) override;
    void put_user(const UserRecord& user) override;
    void delete_user(const std::string& uid) override;
    void put_refresh_token(const RefreshGrant& grant) override;
    void revoke_refresh_tokens(const std::string& uid) override;
    std::optional<OobCode> oob_code(const std::string& code_hash) override;
    void put_oob_code(const OobCode& code) override;
    void delete_oob_code(const std::string& code_hash) override;
    std::optional<StoredDocument> document(const std::string& collection, const std::string& id) override;
    std::optional<DocumentStamp> document_stamp(const std::string& collection, const std::string& id) override;
    void put_document(const StoredDocument& doc, const nlohmann::ordered_json* order_fields) override;
    void delete_document(const std::string& collection, const std::string& id) override;

private:
    SqliteDb& _db;
};

}  // namespace velquor::cloud
