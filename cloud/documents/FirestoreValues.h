#pragma once
// Firestore's Value encoding: checking what clients send, putting it in one canonical form (64-bit
// integers as decimal strings, empty arrays and maps as {}), and field paths for update masks.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquor::cloud {

// Firestore's limits for one document.
constexpr size_t MAX_FIELDS = 20000;
constexpr size_t MAX_DOCUMENT_BYTES = 1u << 20;
constexpr int MAX_VALUE_DEPTH = 20;  // nesting of maps and arrays
constexpr size_t MAX_NAME_BYTES = 1500;
constexpr size_t MAX_VALUE_BYTES = (1u << 20) - 89;

// A field name Firestore accepts: not empty, not too long, not of the reserved form __x__.
bool valid_field_name(std::string_view name);

// `fields` is a map from field name to Value. On success `out` holds the canonical form; otherwise
// `error` says what is wrong, in words fit for an INVALID_ARGUMENT answer.
bool canonical_fields(const nlohmann::ordered_json& fields, nlohmann::ordered_json& out, std::string& error);
// The same without a copy: `fields` is put in canonical form where it is and moved to `out`.
bool canonical_fields(nlohmann::ordered_json&& fields, nlohmann::ordered_json& out, std::string& error);

// The compact JSON text of a value, the same bytes as nlohmann's dump() (how documents are stored), written
// without its per-character output adapter.
void append_json(std::string& out, const nlohmann::ordered_json& value);

// A document's fields as stored (the text canonical_fields' output dumps to), parsed in linear time.
nlohmann::ordered_json decode_fields(std::string_view encoded);

// "a.b.`c d`" → {"a", "b", "c d"}; nothing for a malformed path.
std::optional<std::vector<std::string>> parse_field_path(std::string_view path);

// The document after a masked write: for each path, the body's value when it has one, else the field is
// removed; every other field of `before` is kept.
nlohmann::ordered_json apply_update_mask(const nlohmann::ordered_json& before, const nlohmann::ordered_json& body,
                                         const std::vector<std::vector<std::string>>& paths);

// A document's size as Firestore counts it against MAX_DOCUMENT_BYTES (name: the path below documents/).
size_t document_size(std::string_view name, const nlohmann::ordered_json& fields);

// An RFC 3339 time as microseconds since the epoch; nothing when it is not a real time in Firestore's range.
std::optional<int64_t> parse_timestamp_us(std::string_view text);

// Firestore's order of values of the types that are ordered here; documents are ordered by
// (type rank, value, id).
struct OrderKey {
    int rank;
    std::optional<double> real;
    std::optional<int64_t> integer;
    std::optional<std::string> text;
};
// Nothing for values that are not ordered here (bytes, references, points, arrays, maps).
std::optional<OrderKey> order_key(const nlohmann::ordered_json& value);
// Below zero, zero or above zero as a orders before, with or after b.
int compare_order(const OrderKey& a, const OrderKey& b);

// Well-formed UTF-8 without NUL.
bool valid_utf8(std::string_view text);

// Document and collection ids as Firestore accepts them.
bool valid_document_id(std::string_view id);

}  // namespace velquor::cloud
