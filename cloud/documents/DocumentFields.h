#pragma once
// A document's fields read in one pass over JSON text, without building a tree: every Value checked as
// canonical_fields checks it and written in the same canonical form (the text that is stored and served),
// and each top-level field placed in that text with what the rules read of its value.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquor::cloud {

enum class ValueKind : uint8_t { Null, Boolean, Integer, Double, Timestamp, String, Bytes, Reference, GeoPoint, Array, Map };

class DocumentFields {
public:
    // A part of text(): a JSON string's contents without its quotes, or a whole Value.
    struct Span {
        uint32_t at = 0, size = 0;
    };
    struct Value {
        ValueKind kind = ValueKind::Null;
        bool flag = false;              // booleanValue
        bool number = false;            // a doubleValue that is a number (not "NaN" or an infinity)
        int64_t integer = 0;            // integerValue
        double real = 0;                // doubleValue
        Span text;                      // the whole Value, {"kind":…}
        Span string;                    // the string of a string, timestamp, bytes or reference value
        uint32_t first = 0, count = 0;  // an array's elements, in element()
    };
    struct Field {
        Span name;
        Value value;
    };

    DocumentFields() = default;  // no fields

    // The fields of a write's body: {"fields": {…}}, or {} or "fields": null for none. Nothing when the body
    // is anything else or is not valid: the caller then reads it the slow way, which says what is wrong.
    static std::optional<DocumentFields> from_body(std::string_view body);
    // A map of fields by name, such as a stored document's text; nothing when it is not one.
    static std::optional<DocumentFields> from_map(std::string_view text);
    // A map of fields already in canonical form (what canonical_fields made, or a stored document).
    static DocumentFields from_stored(std::string_view text);
    static DocumentFields from_canonical(const nlohmann::ordered_json& fields);

    // `before` after a write of `body` with an update mask: each path set from the body or removed when
    // the body lacks it, every other field kept.
    static DocumentFields masked(const DocumentFields& before, const DocumentFields& body,
                                 const std::vector<std::vector<std::string>>& paths);

    const std::string& text() const { return _text; }
    const std::vector<Field>& fields() const { return _fields; }
    const Value& element(uint32_t i) const { return _elements[i]; }
    std::string_view view(Span s) const { return std::string_view(_text).substr(s.at, s.size); }
    // A name or a string as the client meant it, escapes undone (into `scratch` when it has any).
    std::string_view decoded(Span s, std::string& scratch) const;
    const Field* find(std::string_view name) const;
    // Firestore's measure of the document (name: its path below documents/), against MAX_DOCUMENT_BYTES.
    size_t document_size(std::string_view name) const;
    // The fields as a tree, for what works on one (the order index, the cached answers).
    nlohmann::ordered_json tree() const;

private:
    friend class FieldsReader;
    std::string _text = "{}";
    std::vector<Field> _fields;
    std::vector<Value> _elements;
    size_t _size = 0;  // the fields' share of document_size
};

}  // namespace velquor::cloud
