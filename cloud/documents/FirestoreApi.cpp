/*
 * Answers Firestore's REST calls for documents from a local store. route() checks the path and the
 * bearer token, then hands a Call to one handler. Single-document writes and commits become Write
 * records that go through run_writes(), which applies them in one storage transaction, has the
 * rules judge the outcome and replies from the completion callback. Reads and queries ask the
 * rules first, then the storage, and build their JSON by pasting stored text. Optimistic
 * transactions live in a map under _transactions_mutex: batch_get() records what was read and a
 * commit compares it. Query answers are cached by key and generation, and committed changes are
 * reported to that cache.
 */
#include "cloud/documents/FirestoreApi.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <variant>

#include "cloud/Clock.h"
#include "cloud/auth/Crypto.h"
#include "cloud/documents/DocumentFields.h"
#include "cloud/documents/FirestoreValues.h"
#include "cloud/http/GoogleErrors.h"
#include "cloud/http/JsonBody.h"
#include "cloud/documents/SecurityRules.h"
#include "cloud/http/Url.h"

namespace velquor::cloud {

using json = nlohmann::ordered_json;

namespace {

constexpr size_t GENERATED_ID_LENGTH = 20;  // as Firestore's client libraries generate them

Response denied() { return firestore_error(403, "PERMISSION_DENIED", "Missing or insufficient permissions."); }
Response invalid(const std::string& message) { return firestore_error(400, "INVALID_ARGUMENT", message); }
Response unavailable() { return firestore_error(503, "UNAVAILABLE", "The service is currently unavailable."); }

// Empty pieces are kept, so "a//b" gives "a", "", "b" and a text without the separator gives one
// piece. route() relies on this to refuse paths with empty segments.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(sep, start);
        // At the last piece pos is npos, and pos - start is then larger than what is left; substr
        // clamps it to the end of the text.
        out.emplace_back(text.substr(start, pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

// Firestore's answer to a document over its size limit.
std::optional<Response> too_large(const std::string& collection, const std::string& id, const DocumentFields& fields) {
    // The path counts towards the size, so the same fields can fit under a short id and not under
    // a long one. A document of exactly MAX_DOCUMENT_BYTES passes.
    size_t size = fields.document_size(collection + "/" + id);
    if (size <= MAX_DOCUMENT_BYTES) return std::nullopt;
    return invalid("Document cannot be written because its size (" + std::to_string(size) +
                   " bytes) exceeds the maximum allowed size of 1,048,576 bytes.");
}

// Replaces malformed UTF-8 instead of throwing, which nlohmann's dump does by default, so text a
// client sent cannot make the serialisation fail.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// Lives on route()'s stack and holds the request by reference, so a handler may use it only until
// it returns. Whatever a storage callback needs later has to be copied out, as run_writes() does
// with the uid.
struct FirestoreApi::Call {
    const Request& request;
    QueryParams params;
    std::optional<std::string> uid;  // request.auth.uid
    std::string collection;
    std::string id;
};

// One change to one document, in the form the single-document handlers and commit() share. The
// optional members tell "not asked" from a value: an unset `exists` places no condition, while
// false demands that the document be missing.
struct FirestoreApi::Write {
    bool is_delete = false;
    std::string collection, id;
    DocumentFields fields;  // canonical, in the text they are stored as
    // Unset means the write replaces the whole document. Set but empty is different: it names no
    // path, so the merge keeps the stored fields as they are.
    std::optional<std::vector<std::vector<std::string>>> mask;
    std::optional<bool> exists;
    std::optional<int64_t> update_time_us;
};

namespace {

Response not_found_document(const std::string& name) { return firestore_error(404, "NOT_FOUND", "No document to update: " + name); }
Response exists_already(const std::string& name) { return firestore_error(409, "ALREADY_EXISTS", "Document already exists: " + name); }

// "projects/p/databases/(default)/documents/c/id" → (c, id). Deeper paths are subcollections, which
// no rule allows.
enum class NameCheck { Ok, Invalid, Denied };
// With project p, "projects/p/databases/(default)/documents/users/u1" gives "users" and "u1".
// Another project or database, or a deeper path such as ".../users/u1/posts/x", is Denied;
// "users/u1" alone is Invalid. The out parameters may already be filled when the id check fails,
// so use them only after Ok.
NameCheck split_name(const std::string& project, const json& name, std::string& collection, std::string& id) {
    if (!name.is_string()) return NameCheck::Invalid;
    std::string prefix = "projects/" + project + "/databases/(default)/documents/";
    const auto& text = name.get_ref<const std::string&>();
    if (!text.starts_with(prefix)) return text.starts_with("projects/") ? NameCheck::Denied : NameCheck::Invalid;
    auto rest = std::string_view(text).substr(prefix.size());
    // The prefix ends in a slash, so the first slash found here separates the collection from the
    // id. A name without one stops at a collection, and a second one means a subcollection.
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return NameCheck::Invalid;
    if (rest.find('/', slash + 1) != std::string_view::npos) return NameCheck::Denied;
    collection = std::string(rest.substr(0, slash));
    id = std::string(rest.substr(slash + 1));
    if (!valid_document_id(collection) || !valid_document_id(id)) return NameCheck::Invalid;
    return NameCheck::Ok;
}

// Nothing is returned exactly when a path does not parse, and `error` is set then. An empty list
// gives an empty mask, not "no mask", so callers must decide beforehand whether a mask was asked
// for.
std::optional<std::vector<std::vector<std::string>>> parse_mask(const std::vector<std::string>& paths, std::string& error) {
    std::vector<std::vector<std::string>> mask;
    for (const auto& p : paths) {
        auto parsed = parse_field_path(p);
        if (!parsed) {
            // Echoes at most 64 bytes of the path, so a huge one does not come back in the answer.
            error = "Invalid field path: " + p.substr(0, 64);
            return std::nullopt;
        }
        mask.push_back(std::move(*parsed));
    }
    return mask;
}

}  // namespace

// The one gate for reads, lists and writes. A collection listed in _open_collections never reaches
// SecurityRules; there an account may list, read or change documents whose id equals its uid, and
// a caller without a uid gets nothing.
bool FirestoreApi::allowed(const RuleRequest& r) const {
    if (std::find(_open_collections.begin(), _open_collections.end(), r.collection) == _open_collections.end())
        return SecurityRules::allows(r);
    // A scratch collection of the tests: each account owns the documents named by its id, of any shape.
    return r.auth_uid && (r.op == DocOp::List || *r.auth_uid == r.id || (r.op == DocOp::Get && r.id.empty()));
}

// Decides more than whether a list may be served: run_writes() also uses it to choose which
// documents are stored with a tree and which changes are reported to the query cache. The two uses
// must agree, or cached answers would miss writes.
bool FirestoreApi::queryable(const std::string& collection) const {
    return SecurityRules::queryable(collection) ||
           std::find(_open_collections.begin(), _open_collections.end(), collection) != _open_collections.end();
}

// The inverse of split_name(). Nothing is escaped here, so callers that put the name into JSON
// pass it through append_json_string or a JSON value.
std::string FirestoreApi::document_name(const std::string& collection, const std::string& id) const {
    return "projects/" + _project + "/databases/(default)/documents/" + collection + "/" + id;
}

// Builds the JSON by hand, so that the stored text goes out without being parsed. This relies on
// `encoded` being a valid JSON object already; only the name is escaped.
void FirestoreApi::append_document(std::string& out, const StoredDocument& doc) const {
    out += "{\"name\":";
    append_json_string(out, document_name(doc.collection, doc.id));
    // A document without fields has no "fields" member at all. The comparison works because the
    // canonical text of an empty map is exactly "{}".
    if (doc.encoded != "{}") {
        out += ",\"fields\":";
        out += doc.encoded;
    }
    out += ",\"createTime\":\"";
    out += rfc3339_us(doc.create_us);
    out += "\",\"updateTime\":\"";
    out += rfc3339_us(doc.update_us);
    out += "\"}";
}

std::string FirestoreApi::document_text(const StoredDocument& doc) const {
    std::string out;
    // The extra 200 bytes are an estimate for the name, the two times and the punctuation. A
    // longer name costs a reallocation, nothing else.
    out.reserve(doc.encoded.size() + 200);
    append_document(out, doc);
    return out;
}

void FirestoreApi::handle(const RequestContext& ctx, Reply reply) {
    try {
        // `reply` is copied and not moved, since the catch below still needs it. The catch covers
        // what the handlers do before they return, for instance a filter whose "op" is a number,
        // on which json's value() throws.
        route(ctx, reply);
    } catch (const nlohmann::json::exception&) {
        // A member of the wrong type somewhere in the body: the client's error, not the server's.
        reply(invalid("Invalid JSON payload received. A value has the wrong type."));
    }
}

void FirestoreApi::route(const RequestContext& ctx, Reply reply) {
    // Split first, decode afterwards: an escaped slash such as "a%2Fb" stays inside one segment
    // and cannot add a level to the path. The path is taken to begin with PREFIX.
    auto segments = split(ctx.path.substr(PREFIX.size()), '/');
    for (auto& s : segments) {
        auto decoded = percent_decode(s, false);
        // Refuses a bad escape and an empty segment alike, so a doubled or trailing slash ends in
        // a 404.
        if (!decoded || decoded->empty()) return reply(firestore_error(404, "NOT_FOUND", "Not found."));
        s = std::move(*decoded);
    }
    // The segments are project, "databases", database, "documents" (perhaps with ":method"),
    // collection and id. Checking for four here makes the indexing up to segments[3] valid below.
    if (segments.size() < 4 || segments[1] != "databases") return reply(firestore_error(404, "NOT_FOUND", "Not found."));
    if (segments[0] != _project) return reply(denied());
    if (segments[2] != "(default)") return reply(firestore_error(404, "NOT_FOUND", "The database " + segments[2] + " does not exist."));

    auto params = parse_query(ctx.query);
    if (!params) return reply(invalid("Invalid query string."));
    Call call{ctx.request, std::move(*params), std::nullopt, "", ""};
    auto auth = ctx.request.find(http::field::authorization);
    // A request without the header goes on without a uid and the rules decide what it may do. A
    // header that is present but not accepted is answered with 401; it does not fall back to an
    // anonymous call.
    if (auth != ctx.request.end()) {
        std::string_view value(auth->value().data(), auth->value().size());
        IdClaims claims;
        auto refused = [] { return firestore_error(401, "UNAUTHENTICATED", "Request had invalid authentication credentials."); };
        // "Bearer " is 7 characters long, so substr(7) is the token itself. The test on the prefix
        // comes first and keeps verify() from seeing a header of another scheme.
        if (!value.starts_with("Bearer ") || _signer.verify(std::string(value.substr(7)), claims) != TokenCheck::Valid)
            return reply(refused());
        // The same revocation the account endpoints apply: a password change, a deletion or a disabled account.
        try {
            if (_states.check(claims.uid, claims.token_version) != AccountState::Active) return reply(refused());
        } catch (const std::exception&) {
            // When the account's state cannot be looked up the call fails with 503. Going on would
            // let a revoked token through, and a 401 would tell a valid client to sign in again.
            return reply(unavailable());
        }
        // Set only after both the signature and the account's state have passed, so handlers can
        // take a present uid as authenticated.
        call.uid = claims.uid;
    }

    auto method = ctx.request.method();
    // The methods on the whole database share the fourth segment: in "documents:commit" the first
    // 10 characters are "documents:" and the rest is the method's name.
    if (segments.size() == 4 && segments[3].starts_with("documents:")) {
        if (method != http::verb::post)
            return reply(firestore_error(405, "INVALID_ARGUMENT", "Use POST for " + segments[3].substr(10) + "."));
        std::string_view rpc = std::string_view(segments[3]).substr(10);
        if (rpc == "runQuery") return run_query(call, std::move(reply));
        if (rpc == "commit") return commit(call, std::move(reply));
        if (rpc == "batchGet") return batch_get(call, std::move(reply));
        if (rpc == "beginTransaction") return begin_transaction(call, std::move(reply));
        if (rpc == "rollback") return rollback(call, std::move(reply));
        return reply(firestore_error(404, "NOT_FOUND", "Not found."));
    }
    if (segments[3] != "documents") return reply(firestore_error(404, "NOT_FOUND", "Not found."));
    // Only top-level collections exist in the rules; anything deeper is denied as the rules would.
    if (segments.size() > 6) return reply(denied());
    // From here on there are 5 segments (a collection) or 6 (a document).
    if (segments.size() < 5) return reply(firestore_error(404, "NOT_FOUND", "Not found."));
    call.collection = segments[4];
    if (!valid_document_id(call.collection)) return reply(invalid("Invalid collection id."));
    if (segments.size() == 5) {
        if (method == http::verb::post) return create(call, std::move(reply));
        return reply(invalid("Listing a collection is not offered; use runQuery."));
    }
    call.id = segments[5];
    if (!valid_document_id(call.id)) return reply(invalid("Invalid document id."));
    switch (method) {
        case http::verb::get:
            return get(call, std::move(reply));
        case http::verb::patch:
            return patch(call, std::move(reply));
        case http::verb::delete_:
            return remove(call, std::move(reply));
        default:
            return reply(firestore_error(405, "INVALID_ARGUMENT", "Method not allowed."));
    }
}

// The rules are asked before the storage, so a refused client gets the same 403 whether or not the
// document exists. The null stands for the fields, which a read does not bring along.
void FirestoreApi::get(const Call& call, Reply reply) {
    if (!allowed({DocOp::Get, call.collection, call.id, call.uid, nullptr})) return reply(denied());
    auto doc = _storage.document(call.collection, call.id);
    if (!doc) return reply(firestore_error(404, "NOT_FOUND", "Document \"" + document_name(call.collection, call.id) + "\" not found."));
    reply(json_text_response(http::status::ok, document_text(*doc)));
}

namespace {
// The "fields" of a write body in canonical form, or the answer to give.
std::variant<DocumentFields, Response> body_fields(const Request& request) {
    // The usual body in one pass; anything else (a fault above all) the slow way, which words the refusal.
    if (auto fields = DocumentFields::from_body(request.body())) return std::move(*fields);
    // Reached when the one-pass reader gave nothing. That need not be an error: if the tree parse
    // and canonical_fields accept the body, its fields are used all the same.
    auto parsed = parse_json_body<json>(request.body());
    if (!parsed.value) return invalid(parsed.error);
    if (!parsed.value->is_object()) return invalid("Invalid JSON payload received. The body must be an object.");
    // Stays an empty object when "fields" is missing or null, which writes a document without
    // fields.
    json fields = json::object();
    // A null member means "not set" in proto3 JSON.
    if (auto it = parsed.value->find("fields"); it != parsed.value->end() && !it->is_null()) {
        std::string error;
        if (!canonical_fields(std::move(*it), fields, error)) return invalid(error);
    }
    return DocumentFields::from_canonical(fields);
}
}  // namespace

// Creation is an ordinary write with the precondition that the document be missing; run_writes()
// does the rest. Without that precondition a POST to a taken id would replace the document there.
void FirestoreApi::create(const Call& call, Reply reply) {
    auto fields = body_fields(call.request);
    if (auto* r = std::get_if<Response>(&fields)) return reply(std::move(*r));
    std::string id = query_value(call.params, "documentId").value_or("");
    // An empty documentId counts as none given, and the server picks the id. Either way the id
    // goes through the same check below.
    if (id.empty()) id = random_id(GENERATED_ID_LENGTH);
    if (!valid_document_id(id)) return reply(invalid("Invalid document id."));
    Write w;
    w.collection = call.collection;
    w.id = id;
    w.fields = std::get<DocumentFields>(std::move(fields));
    w.exists = false;
    std::vector<Write> writes;
    writes.push_back(std::move(w));
    // The answer reads docs[0] without testing it: there is exactly one write and it is no delete,
    // so its result holds a document.
    run_writes(
        std::move(writes), call.uid, std::nullopt, [this](const auto& docs, int64_t) { return document_text(*docs[0]); }, std::move(reply));
}

// Creates or updates, depending on what is stored, unless currentDocument.exists narrows it.
// Without updateMask.fieldPaths the body replaces the whole document; with it, only the named
// paths change and a named path that the body lacks is removed.
void FirestoreApi::patch(const Call& call, Reply reply) {
    auto fields = body_fields(call.request);
    if (auto* r = std::get_if<Response>(&fields)) return reply(std::move(*r));
    Write w;
    w.collection = call.collection;
    w.id = call.id;
    w.fields = std::get<DocumentFields>(std::move(fields));
    auto paths = query_values(call.params, "updateMask.fieldPaths");
    // The parameter may be repeated, one path each time. When it is absent w.mask must stay unset,
    // since an empty mask would keep the old fields and ignore the body.
    if (!paths.empty()) {
        std::string error;
        w.mask = parse_mask(paths, error);
        if (!w.mask) return reply(invalid(error));
    }
    if (auto e = query_value(call.params, "currentDocument.exists")) {
        if (*e != "true" && *e != "false") return reply(invalid("currentDocument.exists must be true or false."));
        w.exists = *e == "true";
    }
    std::vector<Write> writes;
    writes.push_back(std::move(w));
    run_writes(
        std::move(writes), call.uid, std::nullopt, [this](const auto& docs, int64_t) { return document_text(*docs[0]); }, std::move(reply));
}

// Deleting a missing document succeeds with "{}" if the rules permit the delete, unless the client
// demanded currentDocument.exists=true, which then gives a 404.
void FirestoreApi::remove(const Call& call, Reply reply) {
    Write w;
    w.is_delete = true;
    w.collection = call.collection;
    w.id = call.id;
    if (auto e = query_value(call.params, "currentDocument.exists")) {
        if (*e != "true" && *e != "false") return reply(invalid("currentDocument.exists must be true or false."));
        w.exists = *e == "true";
    }
    std::vector<Write> writes;
    writes.push_back(std::move(w));
    run_writes(
        std::move(writes), call.uid, std::nullopt, [](const auto&, int64_t) { return std::string("{}"); }, std::move(reply));
}

// Applies the writes as a unit: one refusal undoes them all. The work is in two callbacks, the
// first inside the storage transaction and the second once its outcome is known; the reply is sent
// from the second, except when a document is too large from the start.
void FirestoreApi::run_writes(std::vector<Write> writes, std::optional<std::string> uid, std::optional<std::string> transaction,
                              Answer answer, Reply reply) {
    // What needs no stored document is done here, on the request's thread: the writer only runs SQL and
    // the rules, and parses a stored document only for an update mask.
    for (auto& w : writes) {
        // A masked write is skipped here because its final size depends on the stored fields; it
        // is measured after the merge, inside the transaction.
        if (w.is_delete || w.mask) continue;
        if (auto big = too_large(w.collection, w.id, w.fields)) return reply(std::move(*big));
    }
    // Carries the result from the transaction callback to the completion callback. Both hold the
    // shared pointer, so it outlives this function.
    struct Outcome {
        std::optional<Response> error;
        std::string body;
        std::vector<DocumentChange> changes;  // of documents in queryable collections, for the cached answers
    };
    auto out = std::make_shared<Outcome>();
    _storage.write(
        [this, out, writes = std::move(writes), uid = std::move(uid), transaction = std::move(transaction),
         answer = std::move(answer)](WriteTransaction& tx) mutable {
            // Does not return: the exception leaves the transaction callback, and the completion
            // callback sends the stored response. Code after a call to it may therefore assume
            // that the refused condition does not hold.
            auto refuse = [&](Response r) {
                out->error = std::move(r);
                throw WriteRefused{};
            };
            if (transaction) {
                // Optimistic: the commit fails when a document the transaction read has changed since.
                OpenTransaction open;
                {
                    // The lock covers the lookup and the removal, not the comparison of the reads,
                    // so other requests can use the map while this one queries the storage. If
                    // refuse() throws, the guard still releases it.
                    std::lock_guard lock(_transactions_mutex);
                    auto it = _transactions.find(*transaction);
                    // An unknown, an expired and another caller's transaction get the same answer,
                    // so an id tells nothing to someone who does not own it.
                    if (it == _transactions.end() || it->second.expires_ms < now_ms() || it->second.uid != uid)
                        refuse(invalid("The transaction has expired or is invalid."));
                    open = std::move(it->second);
                    // A transaction is good for one commit. It is gone even if this commit is
                    // refused further on, and the client has to begin a new one to try again.
                    _transactions.erase(it);
                }
                if (open.read_only && !writes.empty()) refuse(invalid("A read-only transaction cannot write."));
                // Keys have the form "collection/id", and the recorded stamp is 0 for a document
                // that was missing. A document read as missing and created since compares its real
                // update time with 0 and aborts the commit; one still missing compares 0 with 0
                // and passes.
                for (const auto& [key, read_us] : open.reads) {
                    auto slash = key.find('/');
                    auto now = tx.document_stamp(key.substr(0, slash), key.substr(slash + 1));
                    if ((now ? now->update_us : 0) != read_us)
                        refuse(firestore_error(409, "ABORTED", "Transaction was aborted: a document it read has changed."));
                }
            }
            // Taken once, so the documents of one commit share their update time, which is also
            // the commit time in the answer.
            int64_t now = now_us();
            // One entry per document, however many writes name it, because the rules judge the net
            // effect of the commit and not its single steps.
            struct Touched {
                std::string collection, id;
                bool existed = false;                   // before the commit
                std::optional<bool> asked_exists = {};  // what the first write on it demanded
                const DocumentFields* after = nullptr;  // as the commit leaves it; null: deleted
            };
            std::map<std::string, Touched> touched;
            // A list because its elements keep their address as it grows. In a vector, the next
            // masked write could move them and leave the `after` pointers dangling.
            std::list<DocumentFields> masked;  // documents a mask made, which `touched` points into
            // One entry per write in the order asked, empty for a delete. commit() turns them into
            // writeResults by position.
            std::vector<std::optional<StoredDocument>> results;
            // A failed precondition is answered only after the rules: a client they refuse learns nothing
            // about the documents (whether one exists, when it changed). The writes go on meanwhile, so
            // the rules see what the commit asked for; the transaction is rolled back either way.
            std::optional<Response> precondition;
            // Keeps the first failure; later ones may merely follow from it.
            auto fails = [&](Response r) {
                if (!precondition) precondition = std::move(r);
            };
            for (auto& w : writes) {
                std::string name = document_name(w.collection, w.id);
                std::optional<DocumentStamp> before;
                DocumentFields before_fields;
                // Merging needs the stored fields, so a masked write reads the whole document.
                // Other writes need just its times. If the document is missing, before_fields
                // stays empty and the mask applies to no fields.
                if (w.mask) {
                    if (auto d = tx.document(w.collection, w.id)) {
                        before = DocumentStamp{d->create_us, d->update_us};
                        before_fields = DocumentFields::from_stored(d->encoded);
                    }
                } else {
                    before = tx.document_stamp(w.collection, w.id);
                }
                // try_emplace leaves an existing entry alone, so `existed` keeps the state from
                // before the commit. When a commit creates a document and then updates it, the
                // second write finds it present, but the entry still says it did not exist and the
                // rules judge a create.
                auto& t = touched.try_emplace(w.collection + "/" + w.id, Touched{w.collection, w.id, before.has_value()}).first->second;
                if (w.exists && !t.asked_exists) t.asked_exists = w.exists;
                if (w.exists && *w.exists && !before) fails(not_found_document(name));
                if (w.exists && !*w.exists && before) fails(exists_already(name));
                // A missing document fails this too, as it has no update time that could match.
                if (w.update_time_us && (!before || before->update_us != *w.update_time_us))
                    fails(firestore_error(400, "FAILED_PRECONDITION", "The document " + name + " has changed since the time given."));
                if (w.is_delete) {
                    // A missing document needs no SQL, but the write stays in `touched` and the
                    // rules still judge it as a delete.
                    if (before) tx.delete_document(w.collection, w.id);
                    t.after = nullptr;
                    results.emplace_back();
                    continue;
                }
                const DocumentFields* after = &w.fields;
                if (w.mask) {
                    after = &masked.emplace_back(DocumentFields::masked(before_fields, w.fields, *w.mask));
                    if (auto big = too_large(w.collection, w.id, *after)) refuse(std::move(*big));
                }
                // An existing document keeps its creation time; a new one gets the commit time for
                // both.
                StoredDocument doc{w.collection, w.id, after->text(), before ? before->create_us : now, now};
                // The tree is built only where documents can be queried, since its use is the
                // order index. Elsewhere the text is enough.
                if (queryable(w.collection)) {
                    json tree = after->tree();
                    tx.put_document(doc, &tree);
                } else {
                    tx.put_document(doc, nullptr);
                }
                // A later write on the same document overwrites this, so the rules see the last
                // state. It points into `writes` or `masked`, both of which live until this
                // callback ends.
                t.after = after;
                results.emplace_back(std::move(doc));
            }
            // The rules judge each document as the commit leaves it: a missing one created, an existing
            // one updated or deleted; one the client demanded be missing (or present) as it asked.
            auto op_on = [](const Touched& t) {
                // What the client demanded outweighs what is stored. A create with exists=false on
                // a taken id is judged as a Create, so a client the rules refuse gets the same 403
                // as for a free id; one they allow goes on to the ALREADY_EXISTS kept in
                // `precondition`.
                return !t.after ? DocOp::Delete : t.asked_exists.value_or(t.existed) ? DocOp::Update : DocOp::Create;
            };
            for (const auto& [key, t] : touched)
                if (!allowed({op_on(t), t.collection, t.id, uid, t.after})) refuse(denied());
            // Has to stay behind the loop over the rules, for the reason given where it is
            // declared.
            if (precondition) refuse(std::move(*precondition));
            for (const auto& [key, t] : touched) {
                // A document that was missing before and is missing after has not changed, so the
                // cache is not told. A change without a tree means the document was deleted.
                if (queryable(t.collection) && (t.existed || t.after))
                    out->changes.push_back({t.collection, t.id, t.after ? std::optional<json>(t.after->tree()) : std::nullopt});
                // A few reports per reporter per hour: filing them is for people, not for scripts.
                if (op_on(t) == DocOp::Create && t.collection == "username_reports" && uid && !_reports.take(*uid, now_ms()))
                    refuse(firestore_error(429, "RESOURCE_EXHAUSTED", "Too many reports; try again later."));
            }
            // Built while the results are at hand, but sent only if the transaction succeeds.
            out->body = answer(results, now);
        },
        [this, out, reply](bool ok) {
            // Looked at before `ok`, because a refusal has its own answer. A failure without a
            // stored error came from the storage and becomes a 503.
            if (out->error) return reply(std::move(*out->error));
            if (!ok) return reply(unavailable());
            // Comes before the reply, so that a client that queries as soon as it has its answer
            // does not meet a cached list from before its own write.
            _cache.changed(out->changes);
            reply(json_text_response(http::status::ok, std::move(out->body)));
        });
}

// Translates the body into Write records and refuses it at the first fault; nothing is stored
// until the whole list has been read. A commit without writes is allowed and, given a transaction,
// still checks its reads.
void FirestoreApi::commit(const Call& call, Reply reply) {
    auto parsed = parse_json_body<json>(call.request.body());
    if (!parsed.value) return reply(invalid(parsed.error));
    const json& body = *parsed.value;
    if (!body.is_object()) return reply(invalid("Invalid JSON payload received. The body must be an object."));
    std::optional<std::string> transaction;
    if (auto t = body.find("transaction"); t != body.end() && !t->is_null()) {
        if (!t->is_string()) return reply(invalid("Invalid transaction."));
        transaction = t->get<std::string>();
    }
    std::vector<Write> writes;
    if (auto it = body.find("writes"); it != body.end() && !it->is_null()) {
        if (!it->is_array()) return reply(invalid("writes must be a list."));
        if (it->size() > MAX_WRITES) return reply(invalid("A commit holds at most 500 writes."));
        for (const auto& item : *it) {
            if (!item.is_object()) return reply(invalid("A write must be an object."));
            Write w;
            // Members may come in any order, "updateMask" before "update" for instance, so
            // conditions that involve two of them are checked after this loop.
            for (const auto& [key, value] : item.items()) {
                if (key == "update") {
                    if (!value.is_object()) return reply(invalid("update must be a document."));
                    auto name = value.find("name");
                    // A missing name is passed on as a JSON null, which split_name() finds Invalid
                    // because it is no string.
                    auto check = split_name(_project, name == value.end() ? json() : *name, w.collection, w.id);
                    if (check == NameCheck::Denied) return reply(denied());
                    if (check == NameCheck::Invalid) return reply(invalid("Invalid document name."));
                    // Without fields, w.fields stays the empty map: an unmasked update then
                    // empties the document, and a masked one removes the paths it names.
                    if (auto f = value.find("fields"); f != value.end() && !f->is_null()) {
                        std::string error;
                        json fields;
                        if (!canonical_fields(*f, fields, error)) return reply(invalid(error));
                        w.fields = DocumentFields::from_canonical(fields);
                    }
                } else if (key == "delete") {
                    w.is_delete = true;
                    auto check = split_name(_project, value, w.collection, w.id);
                    if (check == NameCheck::Denied) return reply(denied());
                    if (check == NameCheck::Invalid) return reply(invalid("Invalid document name."));
                } else if (key == "updateMask") {
                    if (!value.is_object()) return reply(invalid("Invalid updateMask."));
                    std::vector<std::string> paths;
                    // An updateMask without fieldPaths yields an empty mask, so the update keeps
                    // the stored fields and still renews the update time.
                    if (auto p = value.find("fieldPaths"); p != value.end()) {
                        if (!p->is_array()) return reply(invalid("Invalid updateMask."));
                        for (const auto& x : *p) {
                            if (!x.is_string()) return reply(invalid("Invalid updateMask."));
                            paths.push_back(x.get<std::string>());
                        }
                    }
                    std::string error;
                    w.mask = parse_mask(paths, error);
                    if (!w.mask) return reply(invalid(error));
                } else if (key == "currentDocument") {
                    // Exactly one condition is accepted, so `exists` and `updateTime` cannot
                    // contradict each other.
                    if (!value.is_object() || value.size() != 1) return reply(invalid("Invalid currentDocument."));
                    if (auto e = value.find("exists"); e != value.end() && e->is_boolean()) {
                        w.exists = e->get<bool>();
                    } else if (auto u = value.find("updateTime"); u != value.end() && u->is_string()) {
                        w.update_time_us = parse_timestamp_us(u->get_ref<const std::string&>());
                        if (!w.update_time_us) return reply(invalid("Invalid updateTime."));
                    } else {
                        return reply(invalid("Invalid currentDocument."));
                    }
                } else if (key == "updateTransforms") {
                    // An empty list asks for nothing and is let through; a list with transforms is
                    // refused, since ignoring it would lose part of the write.
                    if (!value.is_array() || !value.empty()) return reply(invalid("Field transforms are not offered by this server."));
                } else {
                    return reply(invalid("Writes with " + key.substr(0, 32) + " are not offered by this server."));
                }
            }
            // split_name() fills the collection for both "update" and "delete", so an empty one
            // here means the write had neither.
            if (w.collection.empty()) return reply(invalid("A write needs update or delete."));
            // Both members put their document's name into the same fields of `w`, and a mask has
            // no meaning for a delete, so the combinations are refused.
            if (w.is_delete && (item.contains("update") || w.mask)) return reply(invalid("A write is either an update or a delete."));
            writes.push_back(std::move(w));
        }
    }
    run_writes(
        std::move(writes), call.uid, std::move(transaction),
        [](const auto& docs, int64_t commit_us) {
            std::string time = rfc3339_us(commit_us);
            json results = json::array();
            // Results keep the order of the writes. An update reports the commit time and a delete
            // gives an empty object, which holds its place in the list.
            for (const auto& d : docs) results.push_back(d ? json{{"updateTime", time}} : json::object());
            json out = json::object();
            if (!results.empty()) out["writeResults"] = std::move(results);
            out["commitTime"] = time;
            return dump(out);
        },
        std::move(reply));
}

// Returns nothing when the table is full. Expired entries are cleared out only when the limit is
// reached, so the map can hold dead ones until then; the code that uses a transaction compares
// expires_ms itself.
std::optional<std::string> FirestoreApi::open_transaction(const std::optional<std::string>& uid, bool read_only) {
    std::lock_guard lock(_transactions_mutex);
    int64_t now = now_ms();
    if (_transactions.size() >= MAX_OPEN_TRANSACTIONS)
        std::erase_if(_transactions, [now](const auto& kv) { return kv.second.expires_ms < now; });
    if (_transactions.size() >= MAX_OPEN_TRANSACTIONS) return std::nullopt;
    std::string id = base64_encode(random_bytes(16));
    // The uid ties the transaction to its opener, and no uid matches only callers without one. The
    // lifetime runs from now and is not extended by later reads.
    _transactions[id] = OpenTransaction{uid, read_only, now + TRANSACTION_LIFETIME_MS, {}};
    return id;
}

void FirestoreApi::begin_transaction(const Call& call, Reply reply) {
    // An empty body is accepted as "{}", which opens a read-write transaction.
    auto parsed = parse_json_body<json>(call.request.body().empty() ? std::string_view("{}") : std::string_view(call.request.body()));
    if (!parsed.value) return reply(invalid(parsed.error));
    if (!parsed.value->is_object()) return reply(invalid("Invalid JSON payload received. The body must be an object."));
    bool read_only = false;
    // The presence of "readOnly" decides, not its content: {"options": {"readOnly": {}}} is
    // read-only.
    if (auto o = parsed.value->find("options"); o != parsed.value->end() && o->is_object()) read_only = o->contains("readOnly");
    auto id = open_transaction(call.uid, read_only);
    if (!id) return reply(firestore_error(429, "RESOURCE_EXHAUSTED", "Too many open transactions."));
    reply(json_text_response(http::status::ok, dump(json{{"transaction", *id}})));
}

void FirestoreApi::rollback(const Call& call, Reply reply) {
    auto parsed = parse_json_body<json>(call.request.body());
    if (!parsed.value) return reply(invalid(parsed.error));
    // end() stands for "not there" when the body is no object as well, so the next line handles
    // both cases in one test.
    auto t = parsed.value->is_object() ? parsed.value->find("transaction") : parsed.value->end();
    if (t == parsed.value->end() || !t->is_string()) return reply(invalid("A transaction is required."));
    std::lock_guard lock(_transactions_mutex);
    auto it = _transactions.find(t->get<std::string>());
    // Expiry is not looked at: dropping an expired entry that is still in the map is harmless. One
    // that has already been cleared out is reported as invalid.
    if (it == _transactions.end() || it->second.uid != call.uid) return reply(invalid("The transaction has expired or is invalid."));
    _transactions.erase(it);
    reply(json_text_response(http::status::ok, "{}"));
}

// Works in three steps: check names and rules, read the documents, then record the reads in the
// transaction. One refused name refuses the whole request before the storage is touched.
void FirestoreApi::batch_get(const Call& call, Reply reply) {
    auto parsed = parse_json_body<json>(call.request.body());
    if (!parsed.value) return reply(invalid(parsed.error));
    const json& body = *parsed.value;
    if (!body.is_object()) return reply(invalid("Invalid JSON payload received. The body must be an object."));
    auto docs = body.find("documents");
    if (docs == body.end() || !docs->is_array()) return reply(invalid("documents must be a list."));
    if (docs->size() > MAX_WRITES) return reply(invalid("A batchGet names at most 500 documents."));
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& name : *docs) {
        std::string collection, id;
        auto check = split_name(_project, name, collection, id);
        if (check == NameCheck::Denied) return reply(denied());
        if (check == NameCheck::Invalid) return reply(invalid("Invalid document name."));
        if (!allowed({DocOp::Get, collection, id, call.uid, nullptr})) return reply(denied());
        keys.emplace_back(std::move(collection), std::move(id));
    }
    std::optional<std::string> transaction;
    bool fresh = false;
    // An existing transaction takes precedence over newTransaction. Its id is not checked yet;
    // that happens after the reads, when they are recorded.
    if (auto t = body.find("transaction"); t != body.end() && t->is_string()) {
        transaction = t->get<std::string>();
    } else if (auto n = body.find("newTransaction"); n != body.end() && n->is_object()) {
        transaction = open_transaction(call.uid, n->contains("readOnly"));
        if (!transaction) return reply(firestore_error(429, "RESOURCE_EXHAUSTED", "Too many open transactions."));
        fresh = true;
    }
    std::string read_time = rfc3339_us(now_us());
    std::string answer = "[";
    // For each document its key and update time, or 0 if it was missing. A commit of the
    // transaction compares against these values.
    std::vector<std::pair<std::string, int64_t>> reads;
    try {
        for (const auto& [collection, id] : keys) {
            auto doc = _storage.document(collection, id);
            reads.emplace_back(collection + "/" + id, doc ? doc->update_us : 0);
            // While the answer is just "[" its size is 1 and no comma is needed before the first
            // result.
            answer += answer.size() == 1 ? "{" : ",{";
            if (doc) {
                answer += "\"found\":";
                append_document(answer, *doc);
            } else {
                answer += "\"missing\":";
                append_json_string(answer, document_name(collection, id));
            }
            answer += ",\"readTime\":\"" + read_time + "\"";
            // The transaction a batchGet began comes with its first result.
            if (fresh && reads.size() == 1) {
                answer += ",\"transaction\":";
                append_json_string(answer, *transaction);
            }
            answer += "}";
        }
    } catch (const std::exception&) {
        return reply(unavailable());
    }
    answer += "]";
    if (transaction) {
        // Locked only now, so the map stays free during the reads. If the transaction has expired
        // or belongs to someone else, the documents already read are not sent.
        std::lock_guard lock(_transactions_mutex);
        auto it = _transactions.find(*transaction);
        if (it == _transactions.end() || it->second.uid != call.uid || it->second.expires_ms < now_ms())
            return reply(invalid("The transaction has expired or is invalid."));
        // The first read of a document in the transaction is the one a commit must still find.
        for (auto& [key, us] : reads) it->second.reads.try_emplace(key, us);
    }
    reply(json_text_response(http::status::ok, std::move(answer)));
}

namespace {

// One field filter of a query, as bounds on the field's value.
struct Filter {
    std::string field;
    // An equality fills both with the same inclusive value. "score >= 10 AND score < 20" gives an
    // inclusive lower bound of 10 and an exclusive upper bound of 20.
    std::optional<QueryBound> lower, upper;
    bool range = false;  // an inequality (the first order must then be on its field)
};

// "score" gives "score"; a path of two parts such as "a.b" gives nothing. "__name__" passes
// through as itself and callers decide whether it is acceptable. contains() must come before the
// indexing, because [] on a const json needs the key to exist.
std::optional<std::string> top_level_field(const json& ref) {
    if (!ref.is_object() || !ref.contains("fieldPath") || !ref["fieldPath"].is_string()) return std::nullopt;
    auto path = parse_field_path(ref["fieldPath"].get<std::string>());
    if (!path || path->size() != 1) {
        if (ref["fieldPath"] == "__name__") return std::string("__name__");
        return std::nullopt;
    }
    return (*path)[0];
}

// Adds one fieldFilter to `f`; an error message when it is not one this server answers.
std::optional<std::string> add_field_filter(const json& ff, Filter& f) {
    if (!ff.is_object()) return "Invalid filter.";
    auto field = top_level_field(ff.value("field", json()));
    if (!field || *field == "__name__") return "Filters on top-level fields only.";
    // Several filters can be combined only if they name the same field, because they are merged
    // into one pair of bounds.
    if (!f.field.empty() && f.field != *field) return "Filters on one field only.";
    f.field = *field;
    json value;
    std::string error;
    // Wrapped as a field named "v", the value goes through the same check as a document's fields,
    // so a bound has the canonical form that stored values have.
    if (!ff.contains("value") || !canonical_fields(json{{"v", ff["value"]}}, value, error)) return "Invalid filter value.";
    QueryBound bound{value["v"], true};
    std::string op = ff.value("op", "");
    // Returns false if that side already has a bound. An EQUAL takes both sides, so any further
    // filter on the field is refused.
    auto tighten = [](std::optional<QueryBound>& slot, QueryBound b) {
        // Two bounds on one side: the query only answers the simple case of one each.
        if (slot) return false;
        slot = std::move(b);
        return true;
    };
    bool ok = true;
    if (op == "EQUAL") {
        ok = tighten(f.lower, bound) && tighten(f.upper, bound);
    } else if (op == "GREATER_THAN" || op == "GREATER_THAN_OR_EQUAL") {
        bound.inclusive = op == "GREATER_THAN_OR_EQUAL";
        ok = tighten(f.lower, bound);
        f.range = true;
    } else if (op == "LESS_THAN" || op == "LESS_THAN_OR_EQUAL") {
        bound.inclusive = op == "LESS_THAN_OR_EQUAL";
        ok = tighten(f.upper, bound);
        f.range = true;
    } else {
        return "The filter operator " + op.substr(0, 32) + " is not offered by this server.";
    }
    if (!ok) return "At most one lower and one upper bound per query.";
    return std::nullopt;
}

// Accepts a single field filter or one AND of field filters; an AND inside an AND is refused. An
// AND over an empty list leaves `f` without a field, which run_query() treats as no filter.
std::optional<std::string> parse_where(const json& where, Filter& f) {
    if (!where.is_object() || where.size() != 1) return "Invalid filter.";
    if (auto ff = where.find("fieldFilter"); ff != where.end()) return add_field_filter(*ff, f);
    if (auto cf = where.find("compositeFilter"); cf != where.end()) {
        if (!cf->is_object() || cf->value("op", "") != "AND" || !cf->contains("filters") || !(*cf)["filters"].is_array())
            return "Only AND filters are offered by this server.";
        for (const auto& sub : (*cf)["filters"]) {
            if (!sub.is_object() || !sub.contains("fieldFilter")) return "Only field filters are offered by this server.";
            if (auto e = add_field_filter(sub["fieldFilter"], f)) return e;
        }
        return std::nullopt;
    }
    return "Only field filters are offered by this server.";
}

}  // namespace

// The steps depend on their order: the request is checked and turned into a DocumentQuery, the
// rules judge it, and only then are the cache and the storage consulted.
void FirestoreApi::run_query(const Call& call, Reply reply) {
    auto parsed = parse_json_body<json>(call.request.body());
    if (!parsed.value) return reply(invalid(parsed.error));
    const json& body = *parsed.value;
    if (!body.is_object() || !body.contains("structuredQuery") || !body["structuredQuery"].is_object())
        return reply(invalid("A structuredQuery is required."));
    const json& q = body["structuredQuery"];
    // Unknown members are refused by name. Ignoring one, such as an offset, would return a wrong
    // list without a sign of it.
    for (const auto& [key, value] : q.items())
        if (key != "from" && key != "orderBy" && key != "limit" && key != "select" && key != "where")
            return reply(invalid("Queries with " + key.substr(0, 32) + " are not offered by this server."));
    if (!q.contains("from") || !q["from"].is_array() || q["from"].size() != 1 || !q["from"][0].is_object() ||
        !q["from"][0].contains("collectionId") || !q["from"][0]["collectionId"].is_string() || q["from"][0].value("allDescendants", false))
        return reply(invalid("A query names exactly one collection."));

    DocumentQuery dq;
    dq.collection = q["from"][0]["collectionId"].get<std::string>();
    Filter filter;
    if (auto it = q.find("where"); it != q.end() && !it->is_null())
        if (auto e = parse_where(*it, filter)) return reply(invalid(*e));

    // One order, optionally followed by the order on __name__ in the same direction that Firebase's SDKs
    // add as the tie-break.
    if (auto it = q.find("orderBy"); it != q.end()) {
        if (!it->is_array() || it->size() > 2) return reply(invalid("A query orders by one field, then by __name__."));
        for (size_t i = 0; i < it->size(); ++i) {
            const json& order = (*it)[i];
            if (!order.is_object()) return reply(invalid("orderBy needs a field."));
            auto field = top_level_field(order.value("field", json()));
            if (!field) return reply(invalid("Only top-level fields can be ordered by."));
            std::string direction = order.value("direction", "ASCENDING");
            if (direction != "ASCENDING" && direction != "DESCENDING" && direction != "DIRECTION_UNSPECIFIED")
                return reply(invalid("Invalid direction."));
            // DIRECTION_UNSPECIFIED counts as ascending, as does a missing direction.
            bool descending = direction == "DESCENDING";
            // The first entry sets the order. A second one adds nothing to the query; it is only
            // checked to be __name__ in the same direction, after a first order on some other
            // field.
            if (i == 0) {
                dq.order_field = *field;
                dq.descending = descending;
            } else if (*field != "__name__" || descending != dq.descending || dq.order_field == "__name__") {
                return reply(invalid("A query orders by one field, then by __name__ in the same direction."));
            }
        }
    }
    if (!filter.field.empty()) {
        if (filter.range && dq.order_field != filter.field && dq.order_field != "__name__")
            return reply(invalid("The first orderBy of a query with a range filter must be on the filtered field."));
        // Tells an order on __name__ that the client wrote, which is refused, from one that is
        // there without an orderBy, which gives way to the filtered field below.
        if (filter.range && dq.order_field == "__name__" && q.contains("orderBy") && !q["orderBy"].empty())
            return reply(invalid("The first orderBy of a query with a range filter must be on the filtered field."));
        // A range filter orders by its field, as Firestore does when no order is given.
        if (filter.range) dq.order_field = filter.field;
        // An equality filter goes with an order on its own field or on __name__. For instance,
        // owner == "x" ordered by score is refused.
        if (!filter.range && dq.order_field != "__name__" && dq.order_field != filter.field)
            return reply(invalid("An equality filter and an order on another field are not offered by this server."));
        dq.filter_field = filter.field;
        dq.lower = filter.lower;
        dq.upper = filter.upper;
    }
    size_t limit = MAX_QUERY_RESULTS;
    if (auto it = q.find("limit"); it != q.end()) {
        // Takes a plain number or the wrapped form {"value": 10}.
        const json& l = it->is_object() && it->contains("value") ? (*it)["value"] : *it;
        if (!l.is_number_integer() || l.get<int64_t>() < 0) return reply(invalid("limit must be a whole number, at least 0."));
        // A limit above MAX_QUERY_RESULTS is lowered without an error, so the client may get fewer
        // documents than it asked for.
        limit = std::min<size_t>(MAX_QUERY_RESULTS, l.get<size_t>());
    }
    dq.limit = limit;
    // Rules are not filters: the query as a whole must be one every result of which may be read.
    if (!allowed({DocOp::List, dq.collection, "", call.uid, nullptr})) return reply(denied());

    // Holds what determines the list, and not the uid: callers share cached answers. That is why
    // the rules must be asked before the cache, and why anything new that changes the result must
    // be added here.
    std::string key = dump(json{{"c", dq.collection},
                                {"o", dq.order_field},
                                {"d", dq.descending},
                                {"f", dq.filter_field},
                                {"l", dq.lower ? json{dq.lower->value, dq.lower->inclusive} : json()},
                                {"u", dq.upper ? json{dq.upper->value, dq.upper->inclusive} : json()},
                                {"n", limit}});
    // Read before the documents and passed to store() below. If it were read afterwards, a write
    // during the query could leave an older list filed under the newer generation.
    uint64_t generation = _cache.generation(dq.collection);
    // A cached answer goes out as it was built, with the readTime of the query that made it.
    if (auto cached = _cache.find(key, generation)) return reply(json_text_response(http::status::ok, std::move(cached)));
    std::vector<StoredDocument> docs;
    // With a limit of 0 the storage is not asked and the answer is the one for an empty list.
    if (limit > 0) {
        try {
            docs = _storage.query(dq);
        } catch (const std::exception&) {
            return reply(unavailable());
        }
    }
    std::string read_time = rfc3339_us(now_us());
    std::string answer = "[";
    size_t bytes = 0;
    // 250 bytes per document estimate the name, the times and the punctuation around its fields;
    // the sum only saves reallocations.
    for (const auto& d : docs) bytes += d.encoded.size() + 250;
    answer.reserve(bytes + 64);
    for (const auto& d : docs) {
        answer += answer.size() == 1 ? "{\"document\":" : ",{\"document\":";
        append_document(answer, d);
        answer += ",\"readTime\":\"" + read_time + "\"}";
    }
    // An empty result is not an empty list: it holds one element with just the readTime.
    if (docs.empty()) answer += "{\"readTime\":\"" + read_time + "\"}";
    answer += "]";
    // The cache and the response share this one string, which is const because the cache may hand
    // it to other requests while it is being sent.
    auto text = std::make_shared<const std::string>(std::move(answer));
    _cache.store(key, generation, dq, docs, text);
    reply(json_text_response(http::status::ok, std::move(text)));
}

}  // namespace velquor::cloud
