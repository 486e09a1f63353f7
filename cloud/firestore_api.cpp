/*
 * Serves a Firestore-style REST interface over the server's own storage: reading, creating,
 * patching and deleting single documents, and a narrow form of runQuery. handle splits the path,
 * settles who is calling and picks the operation, passing both on in a Call. Each operation asks
 * SecurityRules before it gives out or changes data. Writes run as closures in a storage
 * transaction and leave their result in a shared WriteOutcome, from which answer_write sends the
 * reply once the commit is decided. Queries go through the cache first, and writes to queryable
 * collections invalidate it.
 */
#include "cloud/firestore_api.h"

#include <memory>
#include <variant>

#include "cloud/clock.h"
#include "cloud/crypto.h"
#include "cloud/firestore_values.h"
#include "cloud/google_errors.h"
#include "cloud/json_body.h"
#include "cloud/security_rules.h"
#include "cloud/url.h"

namespace velquor::cloud {

using json = nlohmann::ordered_json;

namespace {

constexpr size_t GENERATED_ID_LENGTH = 20;  // as Firestore's client libraries generate them

Response denied() { return firestore_error(403, "PERMISSION_DENIED", "Missing or insufficient permissions."); }
Response invalid(const std::string& message) { return firestore_error(400, "INVALID_ARGUMENT", message); }
Response unavailable() { return firestore_error(503, "UNAVAILABLE", "The service is currently unavailable."); }

// Empty parts are kept, so "a//b" gives "a", "" and "b", and handle can refuse the empty one. An
// empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(sep, start);
        out.emplace_back(text.substr(start, pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

// Firestore's answer to a document over its size limit.
std::optional<Response> too_large(const std::string& collection, const std::string& id, const json& fields) {
    // The size counts the document's path as well as its fields, so the same fields may fit under
    // a short id and not under a long one.
    size_t size = document_size(collection + "/" + id, fields);
    if (size <= MAX_DOCUMENT_BYTES) return std::nullopt;
    return invalid("Document cannot be written because its size (" + std::to_string(size) +
                   " bytes) exceeds the maximum allowed size of 1,048,576 bytes.");
}

// Bytes that are not valid UTF-8 come out as the replacement character; nlohmann's default handler
// would throw instead, here in the middle of answering.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The outcome of a write, filled in on the writer.
struct WriteOutcome {
    // When set, the closure returned before changing anything, and this is the answer even though
    // the transaction itself went through.
    std::optional<Response> error;
    std::string body;
};

// Answers a write once it is committed (or not); a committed write to an ordered collection drops the
// cached query answers that it may have changed.
std::function<void(bool)> answer_write(QueryCache& cache, std::shared_ptr<WriteOutcome> out, bool ordered, std::string collection,
                                       Reply reply) {
    // The order matters: a failed commit outranks whatever the closure recorded, and the cache is
    // invalidated before the reply, so a client that has its acknowledgement does not then read an
    // answer from before its own write. The cache is held by reference and must outlive every
    // pending write.
    return [&cache, out = std::move(out), ordered, collection = std::move(collection), reply = std::move(reply)](bool ok) {
        if (!ok) return reply(unavailable());
        if (out->error) return reply(std::move(*out->error));
        if (ordered) cache.invalidate(collection);
        reply(json_text_response(http::status::ok, std::move(out->body)));
    };
}

}  // namespace

// What the operations need to know of one request. It is a local of handle and refers to the
// request, so the closures given to storage copy the collection, id and uid instead of holding on
// to the Call.
struct FirestoreApi::Call {
    const Request& request;
    QueryParams params;
    std::optional<std::string> uid;  // request.auth.uid
    std::string collection;
    std::string id;
};

std::string FirestoreApi::document_name(const std::string& collection, const std::string& id) const {
    return "projects/" + _project + "/databases/(default)/documents/" + collection + "/" + id;
}

json FirestoreApi::document_json(const StoredDocument& doc) const {
    json out = {{"name", document_name(doc.collection, doc.id)}};
    // A document without fields has no "fields" member at all, which matches body_fields reading a
    // missing member as an empty document.
    if (!doc.fields.empty()) out["fields"] = doc.fields;
    out["createTime"] = rfc3339_us(doc.create_us);
    out["updateTime"] = rfc3339_us(doc.update_us);
    return out;
}

void FirestoreApi::handle(const RequestContext& ctx, Reply reply) {
    // The path must already be known to start with PREFIX: it is cut by length alone, and substr
    // throws if the path is shorter.
    auto segments = split(ctx.path.substr(PREFIX.size()), '/');
    // Decoding comes after the split, so an encoded slash stays inside its segment: "a%2Fb" is one
    // id, "a/b", for valid_document_id to judge, and not two path levels.
    for (auto& s : segments) {
        auto decoded = percent_decode(s, false);
        if (!decoded || decoded->empty()) return reply(firestore_error(404, "NOT_FOUND", "Not found."));
        s = std::move(*decoded);
    }
    // The segments are project, "databases", database, "documents", collection and id, at
    // positions 0 to 5. Four is the shortest useful path, that of runQuery.
    if (segments.size() < 4 || segments[1] != "databases") return reply(firestore_error(404, "NOT_FOUND", "Not found."));
    if (segments[0] != _project) return reply(denied());
    if (segments[2] != "(default)") return reply(firestore_error(404, "NOT_FOUND", "The database " + segments[2] + " does not exist."));

    auto params = parse_query(ctx.query);
    if (!params) return reply(invalid("Invalid query string."));
    Call call{ctx.request, std::move(*params), std::nullopt, "", ""};
    // Without the header the request goes on with no uid and the rules decide what a signed-out
    // caller may do. A header that is present but does not verify ends the request with 401; it is
    // not treated as signed out.
    auto auth = ctx.request.find(http::field::authorization);
    if (auth != ctx.request.end()) {
        std::string_view value(auth->value().data(), auth->value().size());
        IdClaims claims;
        auto refused = [] { return firestore_error(401, "UNAUTHENTICATED", "Request had invalid authentication credentials."); };
        if (!value.starts_with("Bearer ") || _signer.verify(std::string(value.substr(7)), claims) != TokenCheck::Valid)
            return reply(refused());
        // The same revocation the account endpoints apply: a password change, a deletion or a disabled account.
        try {
            // A valid signature is not enough, because a token can outlive the account state it
            // was issued for. If the state cannot be read the answer is 503, so the request does
            // not proceed on an unchecked token.
            if (_states.check(claims.uid, claims.token_version) != AccountState::Active) return reply(refused());
        } catch (const std::exception&) {
            return reply(unavailable());
        }
        call.uid = claims.uid;
    }

    auto method = ctx.request.method();
    // The method name is part of the last segment, so this has to be matched before the plain
    // "documents" check below, which would turn it away as not found. The collection comes from
    // the body.
    if (segments.size() == 4 && segments[3] == "documents:runQuery") {
        if (method != http::verb::post) return reply(firestore_error(405, "INVALID_ARGUMENT", "Use POST for runQuery."));
        return run_query(call, std::move(reply));
    }
    if (segments[3] != "documents") return reply(firestore_error(404, "NOT_FOUND", "Not found."));
    // Only top-level collections exist in the rules; anything deeper is denied as the rules would.
    if (segments.size() > 6) return reply(denied());
    if (segments.size() < 5) return reply(firestore_error(404, "NOT_FOUND", "Not found."));
    call.collection = segments[4];
    if (!valid_document_id(call.collection)) return reply(invalid("Invalid collection id."));
    // Five segments name a collection, where POST creates a document; six name a document, where
    // the HTTP method picks the operation.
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

void FirestoreApi::get(const Call& call, Reply reply) {
    // The rules are asked before storage is read, so a caller without permission gets the same 403
    // whether or not the document exists.
    if (!SecurityRules::allows({DocOp::Get, call.collection, call.id, call.uid, nullptr})) return reply(denied());
    auto doc = _storage.document(call.collection, call.id);
    if (!doc) return reply(firestore_error(404, "NOT_FOUND", "Document \"" + document_name(call.collection, call.id) + "\" not found."));
    reply(json_text_response(http::status::ok, dump(document_json(*doc))));
}

namespace {
// The "fields" of a write body in canonical form, or the answer to give.
std::variant<json, Response> body_fields(const Request& request) {
    auto parsed = parse_json_body<json>(request.body());
    if (!parsed.value) return invalid(parsed.error);
    if (!parsed.value->is_object()) return invalid("Invalid JSON payload received. The body must be an object.");
    // Stays an empty object when the body has no fields. For a patch without a mask that means a
    // document emptied of its fields, and with a mask it means the named fields are removed.
    json fields = json::object();
    // A null member means "not set" in proto3 JSON.
    if (auto it = parsed.value->find("fields"); it != parsed.value->end() && !it->is_null()) {
        std::string error;
        if (!canonical_fields(*it, fields, error)) return invalid(error);
    }
    return fields;
}
}  // namespace

void FirestoreApi::create(const Call& call, Reply reply) {
    auto fields = body_fields(call.request);
    if (auto* r = std::get_if<Response>(&fields)) return reply(std::move(*r));
    // A missing documentId and an empty one are treated alike: both get a random id. The check
    // after it covers ids chosen by the client.
    std::string id = query_value(call.params, "documentId").value_or("");
    if (id.empty()) id = random_id(GENERATED_ID_LENGTH);
    if (!valid_document_id(id)) return reply(invalid("Invalid document id."));
    auto data = std::get<json>(std::move(fields));
    if (auto big = too_large(call.collection, id, data)) return reply(std::move(*big));
    // Size and rules can be settled before the transaction, because for a create they depend on
    // the request alone and not on what is stored.
    if (!SecurityRules::allows({DocOp::Create, call.collection, id, call.uid, &data})) return reply(denied());
    auto out = std::make_shared<WriteOutcome>();
    bool ordered = SecurityRules::queryable(call.collection);
    // The two zeros are the create and update times, filled in within the transaction once the
    // document is known to be new.
    StoredDocument doc{call.collection, id, std::move(data), 0, 0};
    _storage.write(
        [this, out, doc = std::move(doc), ordered](WriteTransaction& tx) mutable {
            if (tx.document(doc.collection, doc.id)) {
                out->error = firestore_error(409, "ALREADY_EXISTS", "Document already exists: " + document_name(doc.collection, doc.id));
                return;
            }
            // One clock reading serves both times, so a new document shows createTime equal to
            // updateTime.
            doc.create_us = doc.update_us = now_us();
            tx.put_document(doc, ordered);
            out->body = dump(document_json(doc));
        },
        answer_write(_cache, out, ordered, call.collection, reply));
}

void FirestoreApi::patch(const Call& call, Reply reply) {
    auto fields = body_fields(call.request);
    if (auto* r = std::get_if<Response>(&fields)) return reply(std::move(*r));
    // No mask and a mask are different writes: without one the body replaces the whole document,
    // with one only the named fields change.
    std::optional<std::vector<std::vector<std::string>>> mask;
    auto paths = query_values(call.params, "updateMask.fieldPaths");
    if (!paths.empty()) {
        mask.emplace();
        for (const auto& p : paths) {
            auto parsed = parse_field_path(p);
            // The echoed path is cut to 64 bytes, so a long parameter does not come back whole in
            // the error.
            if (!parsed) return reply(invalid("Invalid field path: " + p.substr(0, 64)));
            mask->push_back(std::move(*parsed));
        }
    }
    // Three states: nothing when the client set no condition, otherwise whether the document has
    // to exist or has to be absent.
    std::optional<bool> must_exist;
    if (auto e = query_value(call.params, "currentDocument.exists")) {
        if (*e != "true" && *e != "false") return reply(invalid("currentDocument.exists must be true or false."));
        must_exist = *e == "true";
    }
    auto out = std::make_shared<WriteOutcome>();
    bool ordered = SecurityRules::queryable(call.collection);
    // Unlike create, everything from the merge on happens inside the transaction, since the
    // result, its size and the kind of operation all depend on the document as stored at that
    // moment.
    _storage.write(
        [this, out, body = std::get<json>(std::move(fields)), mask = std::move(mask), must_exist, ordered, collection = call.collection,
         id = call.id, uid = call.uid](WriteTransaction& tx) {
            auto before = tx.document(collection, id);
            // A masked write to a missing document starts from an empty one. With a stored as 1
            // and b as 2, a body holding only a as 5 and a mask of a and b, the result is a as 5
            // and no b.
            json after = mask ? apply_update_mask(before ? before->fields : json::object(), body, *mask) : body;
            // The merged document is measured, not the body, because a small patch can push a
            // nearly full document over the limit.
            if (auto big = too_large(collection, id, after)) {
                out->error = std::move(*big);
                return;
            }
            // A write to a missing document is judged as a create, to an existing one as an update.
            DocOp op = before ? DocOp::Update : DocOp::Create;
            // The rules see the whole document as it would be stored, kept fields included. They
            // come before the exists conditions, so a caller without permission gets 403 whichever
            // way those would go.
            if (!SecurityRules::allows({op, collection, id, uid, &after})) {
                out->error = denied();
                return;
            }
            if (must_exist && *must_exist && !before) {
                out->error = firestore_error(404, "NOT_FOUND", "No document to update: " + document_name(collection, id));
                return;
            }
            if (must_exist && !*must_exist && before) {
                out->error = firestore_error(409, "ALREADY_EXISTS", "Document already exists: " + document_name(collection, id));
                return;
            }
            int64_t now = now_us();
            // An update keeps the creation time of the stored document; only a document that was
            // missing gets the current time for both.
            StoredDocument doc{collection, id, std::move(after), before ? before->create_us : now, now};
            tx.put_document(doc, ordered);
            out->body = dump(document_json(doc));
        },
        answer_write(_cache, out, ordered, call.collection, reply));
}

void FirestoreApi::remove(const Call& call, Reply reply) {
    std::optional<bool> must_exist;
    if (auto e = query_value(call.params, "currentDocument.exists")) must_exist = *e == "true";
    // Needs only the id and the caller, so it is settled without opening a transaction.
    if (!SecurityRules::allows({DocOp::Delete, call.collection, call.id, call.uid, nullptr})) return reply(denied());
    auto out = std::make_shared<WriteOutcome>();
    bool ordered = SecurityRules::queryable(call.collection);
    _storage.write(
        [this, out, must_exist, collection = call.collection, id = call.id](WriteTransaction& tx) {
            auto before = tx.document(collection, id);
            if (must_exist && *must_exist && !before) {
                out->error = firestore_error(404, "NOT_FOUND", "No document to update: " + document_name(collection, id));
                return;
            }
            // Deleting a missing document succeeds with the same empty object, so a client may
            // repeat a delete, unless it asked for the document to exist.
            if (before) tx.delete_document(collection, id);
            out->body = "{}";
        },
        answer_write(_cache, out, ordered, call.collection, reply));
}

void FirestoreApi::run_query(const Call& call, Reply reply) {
    auto parsed = parse_json_body<json>(call.request.body());
    if (!parsed.value) return reply(invalid(parsed.error));
    const json& body = *parsed.value;
    if (!body.is_object() || !body.contains("structuredQuery") || !body["structuredQuery"].is_object())
        return reply(invalid("A structuredQuery is required."));
    const json& q = body["structuredQuery"];
    // Unknown parts are refused and not skipped: a query whose "where" was silently dropped would
    // return documents the client meant to leave out.
    for (const auto& [key, value] : q.items())
        if (key != "from" && key != "orderBy" && key != "limit" && key != "select")
            return reply(invalid("Queries with " + key.substr(0, 32) + " are not offered by this server."));
    if (!q.contains("from") || !q["from"].is_array() || q["from"].size() != 1 || !q["from"][0].is_object() ||
        !q["from"][0].contains("collectionId") || !q["from"][0]["collectionId"].is_string() || q["from"][0].value("allDescendants", false))
        return reply(invalid("A query names exactly one collection."));
    std::string collection = q["from"][0]["collectionId"].get<std::string>();

    // Without an orderBy, or with an empty one, results are ordered by document name, ascending.
    std::string field = "__name__";
    bool descending = false;
    if (auto it = q.find("orderBy"); it != q.end()) {
        if (!it->is_array() || it->size() > 1) return reply(invalid("A query orders by at most one field."));
        if (it->size() == 1) {
            const json& order = (*it)[0];
            if (!order.is_object() || !order.contains("field") || !order["field"].is_object() || !order["field"].contains("fieldPath") ||
                !order["field"]["fieldPath"].is_string())
                return reply(invalid("orderBy needs a field."));
            auto path = parse_field_path(order["field"]["fieldPath"].get<std::string>());
            // The path is parsed before it is counted, so a.b has two parts and is refused, while
            // a quoted name counts as one.
            if (!path || path->size() != 1) return reply(invalid("Only top-level fields can be ordered by."));
            field = (*path)[0];
            std::string direction = order.value("direction", "ASCENDING");
            if (direction != "ASCENDING" && direction != "DESCENDING" && direction != "DIRECTION_UNSPECIFIED")
                return reply(invalid("Invalid direction."));
            descending = direction == "DESCENDING";
        }
    }
    size_t limit = MAX_QUERY_RESULTS;
    if (auto it = q.find("limit"); it != q.end()) {
        // The limit may be a bare number or wrapped in an object, as in {"value": 5}. Larger
        // limits are lowered to MAX_QUERY_RESULTS without an error, and 0 is allowed.
        const json& l = it->is_object() && it->contains("value") ? (*it)["value"] : *it;
        if (!l.is_number_integer() || l.get<int64_t>() < 0) return reply(invalid("limit must be a whole number, at least 0."));
        limit = std::min<size_t>(MAX_QUERY_RESULTS, l.get<size_t>());
    }
    // Rules are not filters: the query as a whole must be one every result of which may be read.
    if (!SecurityRules::allows({DocOp::List, collection, "", call.uid, nullptr})) return reply(denied());

    // Built from the checked and lowered values, so requests that mean the same share an entry:
    // leaderboard, score, descending and 100 end in "d100". The caller is not part of the key,
    // which holds only because the rules were asked before the lookup.
    std::string key = collection + '\n' + field + '\n' + (descending ? "d" : "a") + std::to_string(limit);
    uint64_t generation = _cache.generation(collection);
    // A cached answer is sent as it was stored, so its readTime is that of the query that produced
    // it, not of this request.
    if (auto cached = _cache.find(key, generation)) return reply(json_text_response(http::status::ok, *cached));
    std::vector<StoredDocument> docs;
    // A limit of 0 needs no storage read and falls through to the empty answer. A failed read
    // returns before store, so no error or partial result is cached.
    if (limit > 0) {
        try {
            docs = _storage.ordered_documents(collection, field, descending, limit);
        } catch (const std::exception&) {
            return reply(unavailable());
        }
    }
    std::string read_time = rfc3339_us(now_us());
    json answer = json::array();
    for (const auto& d : docs) answer.push_back({{"document", document_json(d)}, {"readTime", read_time}});
    // An empty result is still an array of one element, holding only the read time.
    if (answer.empty()) answer.push_back({{"readTime", read_time}});
    auto text = std::make_shared<const std::string>(dump(answer));
    _cache.store(key, generation, text);
    reply(json_text_response(http::status::ok, *text));
}

}  // namespace velquor::cloud
