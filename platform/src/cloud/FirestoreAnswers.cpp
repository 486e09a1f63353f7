#include <platform/FirestoreAnswers.h>

#include <platform/JsonScan.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

namespace {

// Nesting deeper than any document of ours is refused, not followed (as in from_firestore_fields).
constexpr int MAX_DEPTH = 32;

std::optional<int64_t> parse_int64(std::string_view text) {
    int64_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

using Number = json_scan::Number;

double real(const Number& n) {
    return n.kind == Number::Int ? static_cast<double>(n.i) : n.kind == Number::Uint ? static_cast<double>(n.u) : n.d;
}

// Reads exactly Firestore's answer shapes (a document; a runQuery list of entries) from the text,
// straight into the documents, and holds the rest of the text to strict JSON as the library does
// (UTF-8 checked, escapes and surrogate pairs, numbers, one value and nothing after it): a text the
// library refuses is refused here. Where a member is given twice the last one counts, as in the
// library's tree. Parts of no interest are checked and skipped without recursion, so no nesting of a
// hostile answer reaches the stack.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {
        // The library skips a byte-order mark.
        if (_end - _p >= 3 && _p[0] == '\xEF' && _p[1] == '\xBB' && _p[2] == '\xBF') _p += 3;
    }

    std::optional<StoredDocument> document() {
        _ws();
        std::optional<StoredDocument> doc;
        if (_peek() != '{' || !_document(doc) || !_at_end()) return std::nullopt;
        return doc;
    }

    std::optional<std::vector<StoredDocument>> query() {
        _ws();
        if (_peek() != '[') return std::nullopt;
        ++_p;
        std::vector<StoredDocument> docs;
        docs.reserve(128);
        _ws();
        if (_peek() == ']') {
            ++_p;
        } else {
            for (;;) {
                _ws();
                if (_peek() == '{') {
                    std::optional<StoredDocument> doc;
                    if (!_entry(doc)) return std::nullopt;
                    if (doc) docs.push_back(std::move(*doc));
                } else if (!_skip_value()) {
                    return std::nullopt;
                }
                if (!_next(']')) return std::nullopt;
                if (_closed) break;
            }
        }
        if (!_at_end()) return std::nullopt;
        return docs;
    }

private:
    const char* _p;
    const char* _end;
    bool _closed = false;  // set by _next: the list or object just ended
    std::string _stack;    // what _skip_value is inside of

    char _peek() const { return _p < _end ? *_p : '\0'; }
    void _ws() { json_scan::skip_space(_p, _end); }
    // The library takes a NUL byte for the end of the text, and reads nothing after it.
    bool _at_end() {
        _ws();
        return _p == _end || *_p == '\0';
    }
    // After a member or an item: a comma and more, or the closing bracket.
    bool _next(char close) {
        _ws();
        if (_p < _end && *_p == ',') {
            ++_p;
            _closed = false;
            return true;
        }
        if (_p < _end && *_p == close) {
            ++_p;
            _closed = true;
            return true;
        }
        return false;
    }

    // An object's members one by one: each key given to member(), which reads its value. An empty
    // object calls it never. One loop for every caller (through a plain function): smaller code.
    template <class F>
    bool _members(F&& member) {
        return _each_member(&member, [](void* f, std::string_view key) { return (*static_cast<std::remove_reference_t<F>*>(f))(key); });
    }
    bool _each_member(void* context, bool (*member)(void*, std::string_view)) {
        ++_p;  // the '{'
        _ws();
        if (_peek() == '}') {
            ++_p;
            return true;
        }
        for (;;) {
            _ws();
            std::string_view key;
            std::string escaped;  // the key's own: a value's keys come before member() is done with it
            if (!_key(key, escaped)) return false;
            _ws();
            if (_peek() != ':') return false;
            ++_p;
            _ws();
            if (!member(context, key)) return false;
            if (!_next('}')) return false;
            if (_closed) return true;
        }
    }

    // {"document": …, "readTime": …}: the last "document" counts.
    bool _entry(std::optional<StoredDocument>& out) {
        return _members([&](std::string_view key) {
            if (key != "document") return _skip_value();
            out.reset();
            if (_peek() != '{') return _skip_value();
            return _document(out);
        });
    }

    // {"name": …, "fields": {…}, "createTime": …}: a document is one whose last name is a text with an
    // id after its last slash.
    bool _document(std::optional<StoredDocument>& out) {
        std::optional<std::string> name;
        Json fields = Json::object();
        const bool read = _members([&](std::string_view key) {
            if (key == "name") {
                name.reset();
                if (_peek() != '"') return _skip_value();
                std::string text;
                if (!_string(&text)) return false;
                name = std::move(text);
                return true;
            }
            if (key == "fields") {
                fields = Json::object();
                if (_peek() != '{') return _skip_value();
                return _fields(fields, 0);
            }
            return _skip_value();
        });
        if (!read) return false;
        out.reset();
        if (!name) return true;
        StoredDocument d;
        d.id = name->substr(name->rfind('/') + 1);
        if (d.id.empty()) return true;
        d.fields = std::move(fields);
        out = std::move(d);
        return true;
    }

    // Field name to typed value; a field whose last value cannot be read is left out.
    bool _fields(Json& out, int depth) {
        return _members([&](std::string_view key) {
            std::optional<Json> value;
            if (!_typed(value, depth)) return false;
            if (value)
                out[std::string(key)] = std::move(*value);
            else if (!out.empty())
                out.erase(std::string(key));
            return true;
        });
    }

    // {"<kind>Value": payload}: exactly one kind (given once or more, the last counting).
    bool _typed(std::optional<Json>& out, int depth) {
        out.reset();
        if (_peek() != '{' || depth > MAX_DEPTH) return _skip_value();
        std::string kind;
        bool several = false;
        const bool read = _members([&](std::string_view key) {
            if (kind.empty() && !several) {
                kind = key;
                if (kind.empty()) several = true;  // no kind of ours
            } else if (key != kind) {
                several = true;
            }
            if (several) return _skip_value();
            return _payload(kind, out, depth);
        });
        if (!read) return false;
        if (several || kind.empty()) out.reset();
        return true;
    }

    // A typed value's payload, by its kind.
    bool _payload(const std::string& kind, std::optional<Json>& out, int depth) {
        out.reset();
        const char c = _peek();
        if (kind == "nullValue") {
            out = Json(nullptr);  // whatever it carries
            return _skip_value();
        }
        if (kind == "booleanValue") {
            if (c == 't' || c == 'f') {
                const bool v = c == 't';
                if (!_skip_value()) return false;
                out = Json(v);
                return true;
            }
            return _skip_value();
        }
        if (kind == "stringValue" || kind == "timestampValue" || kind == "bytesValue" || kind == "referenceValue") {
            if (c != '"') return _skip_value();
            std::string text;
            if (!_string(&text)) return false;
            out = Json(std::move(text));
            return true;
        }
        if (kind == "integerValue") {
            // Decimal text on the wire; some servers send a bare number, which is taken when it is whole.
            if (c == '"') {
                std::string text;
                if (!_string(&text)) return false;
                if (auto n = parse_int64(text)) out = Json(*n);
                return true;
            }
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!_number(n)) return false;
                if (n.kind == Number::Int) out = Json(n.i);
                else if (n.kind == Number::Uint && n.u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    out = Json(static_cast<int64_t>(n.u));
                return true;
            }
            return _skip_value();
        }
        if (kind == "doubleValue") {
            if (c == '"') {
                std::string text;
                if (!_string(&text)) return false;
                if (text == "NaN") out = Json(std::numeric_limits<double>::quiet_NaN());
                else if (text == "Infinity") out = Json(std::numeric_limits<double>::infinity());
                else if (text == "-Infinity") out = Json(-std::numeric_limits<double>::infinity());
                return true;
            }
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!_number(n)) return false;
                out = Json(real(n));
                return true;
            }
            return _skip_value();
        }
        if (c != '{') return _skip_value();
        if (kind == "geoPointValue") {
            double lat = 0, lng = 0;
            const bool read = _members([&](std::string_view key) {
                double* at = key == "latitude" ? &lat : key == "longitude" ? &lng : nullptr;
                if (!at) return _skip_value();
                *at = 0;
                const char v = _peek();
                if (v != '-' && !(v >= '0' && v <= '9')) return _skip_value();
                Number n;
                if (!_number(n)) return false;
                *at = real(n);
                return true;
            });
            if (!read) return false;
            out = Json{{"latitude", lat}, {"longitude", lng}};
            return true;
        }
        if (kind == "arrayValue") {
            bool valid = true;
            Json list = Json::array();
            const bool read = _members([&](std::string_view key) {
                if (key != "values") return _skip_value();
                list = Json::array();
                valid = _peek() == '[';
                if (!valid) return _skip_value();
                return _items(list, valid, depth + 1);
            });
            if (!read) return false;
            if (valid) out = std::move(list);
            return true;
        }
        if (kind == "mapValue") {
            bool valid = true;
            Json map = Json::object();
            const bool read = _members([&](std::string_view key) {
                if (key != "fields") return _skip_value();
                map = Json::object();
                valid = _peek() == '{';
                if (!valid) return _skip_value();
                return _fields(map, depth + 1);
            });
            if (!read) return false;
            if (valid) out = std::move(map);
            return true;
        }
        return _skip_value();
    }

    // A list's typed values: one that cannot be read spoils the list.
    bool _items(Json& list, bool& valid, int depth) {
        ++_p;  // the '['
        _ws();
        if (_peek() == ']') {
            ++_p;
            return true;
        }
        for (;;) {
            _ws();
            std::optional<Json> item;
            if (!_typed(item, depth)) return false;
            if (!item) valid = false;
            else if (valid) list.push_back(std::move(*item));
            if (!_next(']')) return false;
            if (_closed) return true;
        }
    }

    // A key: straight from the text when it has no escape in it.
    bool _key(std::string_view& key, std::string& escaped) {
        if (_peek() != '"') return false;
        const char* start = _p + 1;
        const char* q = start;
        while (q < _end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20 && static_cast<unsigned char>(*q) < 0x80)
            ++q;
        if (q < _end && *q == '"') {
            key = std::string_view(start, static_cast<size_t>(q - start));
            _p = q + 1;
            return true;
        }
        if (!_string(&escaped)) return false;
        key = escaped;
        return true;
    }

    // A text at the '"', decoded into out (or only checked, without one).
    bool _string(std::string* out) { return json_scan::string(_p, _end, out); }
    bool _number(Number& n) { return json_scan::number(_p, _end, n); }
    bool _literal(std::string_view word) { return json_scan::literal(_p, _end, word); }

    // Any one value, checked and passed over; nesting is counted on a stack of our own.
    bool _skip_value() {
        _stack.clear();
        for (;;) {
            _ws();
            if (_p >= _end) return false;
            switch (*_p) {
                case '{':
                    ++_p;
                    _ws();
                    if (_peek() == '}') {
                        ++_p;
                        break;
                    }
                    _stack += '}';
                    if (!_skip_key()) return false;
                    continue;
                case '[':
                    ++_p;
                    _ws();
                    if (_peek() == ']') {
                        ++_p;
                        break;
                    }
                    _stack += ']';
                    continue;
                case '"':
                    if (!_string(nullptr)) return false;
                    break;
                case 't':
                    if (!_literal("true")) return false;
                    break;
                case 'f':
                    if (!_literal("false")) return false;
                    break;
                case 'n':
                    if (!_literal("null")) return false;
                    break;
                default: {
                    Number n;
                    if (!_number(n)) return false;
                    break;
                }
            }
            // A value ended: close what ends with it, then the next member or item.
            for (;;) {
                if (_stack.empty()) return true;
                const char close = _stack.back();
                if (!_next(close)) return false;
                if (!_closed) {
                    if (close == '}' && !_skip_key()) return false;
                    break;
                }
                _stack.pop_back();
            }
        }
    }
    bool _skip_key() {
        _ws();
        if (_peek() != '"' || !_string(nullptr)) return false;
        _ws();
        if (_peek() != ':') return false;
        ++_p;
        return true;
    }
};

}  // namespace

std::optional<StoredDocument> read_document_answer(std::string_view body) { return AnswerReader(body).document(); }

std::optional<std::vector<StoredDocument>> read_query_answer(std::string_view body) { return AnswerReader(body).query(); }

}  // namespace platform
