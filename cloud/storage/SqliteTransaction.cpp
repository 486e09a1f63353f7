/*
 * Maps account, token, code and document records to SQL rows and back. The free read functions
 * take whichever connection they are given, and the methods of SqliteTransaction call them on the
 * writer's. Nothing here begins or commits a transaction: a method that runs several statements
 * relies on the caller's to make them one change. A document is spread over two tables, its
 * encoded fields in documents and one row per sortable top-level field in document_order, and
 * put_document and delete_document keep the two in step.
 */
#include "cloud/storage/SqliteTransaction.h"

#include <cmath>
#include <stdexcept>

#include "cloud/documents/FirestoreValues.h"

namespace velquor::cloud {

// Firestore's order of value types; documents are ordered by (type rank, value, id).

using json = nlohmann::ordered_json;

namespace {

// The order is a contract: user_from_row reads these columns by position and put_user binds its
// thirteen values in the same order. read_refresh_lookup splits the text at commas, so only plain
// column names fit here.
constexpr const char* USER_COLUMNS =
    "uid, email, password_hash, email_verified, disabled, created_ms, last_login_ms, password_updated_ms, "
    "valid_since_s, last_refresh_ms, token_version, display_name, photo_url";

}  // namespace

namespace {

// The columns of USER_COLUMNS from `first` on.
UserRecord user_from_row(const SqliteStatement& st, int first) {
    // With first = 0, as in read_user, photo_url is column 12; read_refresh_lookup passes 6, for
    // the six columns it selects ahead of these, and photo_url is column 18.
    UserRecord u;
    u.uid = st.text(first);
    u.email = st.text(first + 1);
    u.password_hash = st.text(first + 2);
    u.email_verified = st.integer(first + 3) != 0;
    u.disabled = st.integer(first + 4) != 0;
    u.created_ms = st.integer(first + 5);
    u.last_login_ms = st.integer(first + 6);
    u.password_updated_ms = st.integer(first + 7);
    u.valid_since_s = st.integer(first + 8);
    u.last_refresh_ms = st.integer(first + 9);
    u.token_version = st.integer(first + 10);
    u.display_name = st.text(first + 11);
    u.photo_url = st.text(first + 12);
    return u;
}

}  // namespace

std::optional<UserRecord> read_user(SqliteDb& db, std::string_view where_column, const std::string& value) {
    // Made once: this runs for every refresh and sign-in.
    static const std::string by_uid = std::string("SELECT ") + USER_COLUMNS + " FROM users WHERE uid = ?";
    static const std::string by_email = std::string("SELECT ") + USER_COLUMNS + " FROM users WHERE email = ?";
    // Only two fixed statements exist, so a column name from a caller never becomes part of the
    // SQL.
    if (where_column != "uid" && where_column != "email") throw std::logic_error("users are read by uid or email");
    auto& st = db.prepare(where_column == "uid" ? by_uid : by_email);
    st.bind(value);
    if (!st.step()) return std::nullopt;
    UserRecord u = user_from_row(st, 0);
    // After a row the statement is still open, and in SQLite an open SELECT holds its read
    // snapshot. The record is filled first, since the row's columns are gone after the reset.
    st.reset();
    return u;
}

std::optional<RefreshLookup> read_refresh_lookup(SqliteDb& db, const std::string& token_hash) {
    // One statement, so one read transaction (each costs the file locks of a snapshot) per refresh.
    static const std::string sql = [] {
        // Both tables have uid and created_ms, so each account column needs its table's alias:
        // "uid, email" becomes "u.uid, u.email".
        std::string columns;
        std::string_view all(USER_COLUMNS);
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find(',', start);
            if (end == std::string_view::npos) end = all.size();
            std::string_view name = all.substr(start, end - start);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            columns += columns.empty() ? "u." : ", u.";
            columns += name;
            start = end + 1;
        }
        // The LEFT JOIN keeps the grant's row when its account is gone; the account columns are
        // then all NULL, and column 5 tells this apart from an account whose values are merely
        // empty.
        return "SELECT r.token_hash, r.uid, r.created_ms, r.expires_ms, r.revoked, u.uid IS NOT NULL, " + columns +
               " FROM refresh_tokens r LEFT JOIN users u ON u.uid = r.uid WHERE r.token_hash = ?";
    }();
    auto& st = db.prepare(sql);
    st.bind(token_hash);
    if (!st.step()) return std::nullopt;
    // A revoked or expired grant is returned like any other: the caller has to look at revoked and
    // expires_ms.
    RefreshLookup out{{st.text(0), st.text(1), st.integer(2), st.integer(3), st.integer(4) != 0}, std::nullopt};
    if (st.integer(5) != 0) out.user = user_from_row(st, 6);
    st.reset();
    return out;
}

// Does not compare expires_ms with the clock, so a code past its time is still found until its row
// is deleted.
std::optional<OobCode> read_oob_code(SqliteDb& db, const std::string& code_hash) {
    auto& st = db.prepare("SELECT code_hash, uid, email, kind, expires_ms FROM oob_codes WHERE code_hash = ?");
    st.bind(code_hash);
    if (!st.step()) return std::nullopt;
    OobCode c{st.text(0), st.text(1), st.text(2), st.text(3), st.integer(4)};
    st.reset();
    return c;
}

std::optional<StoredDocument> read_document(SqliteDb& db, const std::string& collection, const std::string& id) {
    auto& st = db.prepare("SELECT fields, create_us, update_us FROM documents WHERE collection = ? AND doc_id = ?");
    st.bind(collection).bind(id);
    if (!st.step()) return std::nullopt;
    // The key is filled in from the arguments, so the columns start at 0 with fields.
    StoredDocument d{collection, id, st.text(0), st.integer(1), st.integer(2)};
    st.reset();
    return d;
}

std::optional<UserRecord> SqliteTransaction::user_by_id(const std::string& uid) { return read_user(_db, "uid", uid); }

std::optional<UserRecord> SqliteTransaction::user_by_email(const std::string& email) { return read_user(_db, "email", email); }

// Inserts the account or overwrites every column but uid. The record must therefore be complete:
// to change one value, read the account, alter it and put it back, or the other columns fall to
// the defaults of UserRecord.
void SqliteTransaction::put_user(const UserRecord& u) {
    _db.prepare(std::string("INSERT INTO users (") + USER_COLUMNS +
                ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uid) DO UPDATE SET email = excluded.email, "
                "password_hash = excluded.password_hash, email_verified = excluded.email_verified, disabled = "
                "excluded.disabled, created_ms = excluded.created_ms, last_login_ms = excluded.last_login_ms, "
                "password_updated_ms = excluded.password_updated_ms, valid_since_s = excluded.valid_since_s, "
                "last_refresh_ms = excluded.last_refresh_ms, token_version = excluded.token_version, display_name = excluded.display_name, "
                "photo_url = excluded.photo_url")
        .bind(u.uid)
        .bind(u.email)
        .bind(u.password_hash)
        .bind(int64_t{u.email_verified})
        .bind(int64_t{u.disabled})
        .bind(u.created_ms)
        .bind(u.last_login_ms)
        .bind(u.password_updated_ms)
        .bind(u.valid_since_s)
        .bind(u.last_refresh_ms)
        .bind(u.token_version)
        .bind(u.display_name)
        .bind(u.photo_url)
        .run();
}

// A uid without rows is no error: the deletes then match nothing.
void SqliteTransaction::delete_user(const std::string& uid) {
    _db.prepare("DELETE FROM refresh_tokens WHERE uid = ?").bind(uid).run();
    _db.prepare("DELETE FROM oob_codes WHERE uid = ?").bind(uid).run();
    _db.prepare("DELETE FROM users WHERE uid = ?").bind(uid).run();
}

// Only adds a row: there is no ON CONFLICT clause here, so an existing grant is not updated
// through this.
void SqliteTransaction::put_refresh_token(const RefreshGrant& g) {
    _db.prepare("INSERT INTO refresh_tokens (token_hash, uid, created_ms, expires_ms, revoked) VALUES (?, ?, ?, ?, ?)")
        .bind(g.token_hash)
        .bind(g.uid)
        .bind(g.created_ms)
        .bind(g.expires_ms)
        .bind(int64_t{g.revoked})
        .run();
}

// The rows stay, marked, so read_refresh_lookup still finds such a token and reports it as
// revoked. Only grants already stored are touched: a write that also issues a new token must
// revoke first and put the new grant afterwards.
void SqliteTransaction::revoke_refresh_tokens(const std::string& uid) {
    _db.prepare("UPDATE refresh_tokens SET revoked = 1 WHERE uid = ?").bind(uid).run();
}

std::optional<OobCode> SqliteTransaction::oob_code(const std::string& code_hash) { return read_oob_code(_db, code_hash); }

void SqliteTransaction::put_oob_code(const OobCode& c) {
    _db.prepare("INSERT INTO oob_codes (code_hash, uid, email, kind, expires_ms) VALUES (?, ?, ?, ?, ?)")
        .bind(c.code_hash)
        .bind(c.uid)
        .bind(c.email)
        .bind(c.kind)
        .bind(c.expires_ms)
        .run();
}

void SqliteTransaction::delete_oob_code(const std::string& code_hash) {
    _db.prepare("DELETE FROM oob_codes WHERE code_hash = ?").bind(code_hash).run();
}

std::optional<StoredDocument> SqliteTransaction::document(const std::string& collection, const std::string& id) {
    return read_document(_db, collection, id);
}

// Leaves out the fields column, so a check for existence does not copy a document's whole text.
std::optional<DocumentStamp> SqliteTransaction::document_stamp(const std::string& collection, const std::string& id) {
    auto& st = _db.prepare("SELECT create_us, update_us FROM documents WHERE collection = ? AND doc_id = ?");
    st.bind(collection).bind(id);
    if (!st.step()) return std::nullopt;
    DocumentStamp s{st.integer(0), st.integer(1)};
    st.reset();
    return s;
}

// On an existing document create_us is not in the update list and keeps its first value: a row
// with times 100 and 100, put again with 250 and 250, ends up with 100 and 250.
void SqliteTransaction::put_document(const StoredDocument& d, const json* order_fields) {
    _db.prepare(
           "INSERT INTO documents (collection, doc_id, fields, create_us, update_us) VALUES (?, ?, ?, ?, ?) "
           "ON CONFLICT (collection, doc_id) DO UPDATE SET fields = excluded.fields, update_us = excluded.update_us")
        .bind(d.collection)
        .bind(d.id)
        .bind(d.encoded)
        .bind(d.create_us)
        .bind(d.update_us)
        .run();
    // Without order_fields the index rows are left as they are.
    if (!order_fields) return;
    // Clearing all rows first also drops those of fields the new version no longer has.
    _db.prepare("DELETE FROM document_order WHERE collection = ? AND doc_id = ?").bind(d.collection).bind(d.id).run();
    for (const auto& [name, value] : order_fields->items()) {
        auto key = order_key(value);
        // A value without an order key gets no row, so the index does not list the document under
        // that field.
        if (!key) continue;
        auto& st = _db.prepare(
            "INSERT INTO document_order (collection, field, doc_id, type_rank, num_value, text_value) "
            "VALUES (?, ?, ?, ?, ?, ?)");
        st.bind(d.collection).bind(name).bind(d.id).bind(int64_t{key->rank});
        // Binding goes by position, so each branch must bind exactly one value for num_value, NULL
        // included, or text_value would land in the wrong column. Integers are bound as integers
        // because a double cannot hold all of them exactly above 2^53.
        if (key->integer)
            st.bind(*key->integer);
        else if (key->real)
            st.bind(*key->real);
        else
            st.bind_null();
        if (key->text)
            st.bind(*key->text);
        else
            st.bind_null();
        st.run();
    }
}

// Both deletes belong together: an index row left behind would name a document that no longer
// exists.
void SqliteTransaction::delete_document(const std::string& collection, const std::string& id) {
    _db.prepare("DELETE FROM documents WHERE collection = ? AND doc_id = ?").bind(collection).bind(id).run();
    _db.prepare("DELETE FROM document_order WHERE collection = ? AND doc_id = ?").bind(collection).bind(id).run();
}

}  // namespace velquor::cloud
