#include <platform/FirestoreAnswers.h>

#include <base/Utf8.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// A JSON number as the JSON library reads it: whole numbers within int64 or uint64 stay whole,
// anything else is a double, and one that overflows to infinity makes the text unreadable.
struct Number {
    enum Kind { Int, Uint, Real } kind = Int;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    double real() const { return kind == Int ? static_cast<double>(i) : kind == Uint ? static_cast<double>(u) : d; }
};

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
    std::string _token;    // a number's text for strtod
    std::string _stack;    // what _skip_value is inside of

    char _peek() const { return _p < _end ? *_p : '\0'; }
    void _ws() {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
    }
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
                out = Json(n.real());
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
                *at = n.real();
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

    static int _hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool _hex4(uint32_t& v) {
        if (_end - _p < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = _hex(_p[i]);
            if (h < 0) return false;
            v = (v << 4) | static_cast<uint32_t>(h);
        }
        _p += 4;
        return true;
    }

    // A text at the '"', decoded into out (or only checked, without one).
    bool _string(std::string* out) {
        ++_p;
        for (;;) {
            const char* run = _p;
            while (_p < _end && *_p != '"' && *_p != '\\' && static_cast<unsigned char>(*_p) >= 0x20 &&
                   static_cast<unsigned char>(*_p) < 0x80)
                ++_p;
            if (out && _p > run) out->append(run, static_cast<size_t>(_p - run));
            if (_p >= _end) return false;
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                return true;
            }
            if (c < 0x20) return false;  // a control character must be escaped
            if (c == '\\') {
                ++_p;
                if (_p >= _end) return false;
                const char e = *_p++;
                char plain = 0;
                switch (e) {
                    case '"': plain = '"'; break;
                    case '\\': plain = '\\'; break;
                    case '/': plain = '/'; break;
                    case 'b': plain = '\b'; break;
                    case 'f': plain = '\f'; break;
                    case 'n': plain = '\n'; break;
                    case 'r': plain = '\r'; break;
                    case 't': plain = '\t'; break;
                    case 'u': {
                        uint32_t code;
                        if (!_hex4(code)) return false;
                        if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate alone
                        if (code >= 0xD800 && code <= 0xDBFF) {
                            uint32_t low;
                            if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') return false;
                            _p += 2;
                            if (!_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        }
                        if (out) base::append_utf8(*out, code);
                        continue;
                    }
                    default:
                        return false;
                }
                if (out) *out += plain;
                continue;
            }
            // A multi-byte character: well formed, no overlong form, no surrogate, nothing past U+10FFFF.
            const char* start = _p;
            size_t more;
            unsigned char lo = 0x80, hi = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) more = 1;
            else if (c == 0xE0) more = 2, lo = 0xA0;
            else if (c == 0xED) more = 2, hi = 0x9F;
            else if (c >= 0xE1 && c <= 0xEF) more = 2;
            else if (c == 0xF0) more = 3, lo = 0x90;
            else if (c == 0xF4) more = 3, hi = 0x8F;
            else if (c >= 0xF1 && c <= 0xF3) more = 3;
            else return false;
            if (static_cast<size_t>(_end - _p) <= more) return false;
            for (size_t k = 1; k <= more; ++k) {
                const auto d = static_cast<unsigned char>(_p[k]);
                if (k == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return false;
            }
            _p += more + 1;
            if (out) out->append(start, more + 1);
        }
    }

    // A number at its first character, to the JSON grammar.
    bool _number(Number& n) {
        const char* start = _p;
        bool whole = true;
        if (_p < _end && *_p == '-') ++_p;
        if (_p >= _end) return false;
        if (*_p == '0') {
            ++_p;
        } else if (*_p >= '1' && *_p <= '9') {
            while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
        } else {
            return false;
        }
        if (_p < _end && *_p == '.') {
            whole = false;
            ++_p;
            if (_p >= _end || *_p < '0' || *_p > '9') return false;
            while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
        }
        if (_p < _end && (*_p == 'e' || *_p == 'E')) {
            whole = false;
            ++_p;
            if (_p < _end && (*_p == '+' || *_p == '-')) ++_p;
            if (_p >= _end || *_p < '0' || *_p > '9') return false;
            while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
        }
        if (whole) {
            if (*start == '-') {
                auto [ptr, ec] = std::from_chars(start, _p, n.i);
                if (ec == std::errc{} && ptr == _p) {
                    n.kind = Number::Int;
                    return true;
                }
            } else {
                auto [ptr, ec] = std::from_chars(start, _p, n.u);
                if (ec == std::errc{} && ptr == _p) {
                    n.kind = Number::Uint;
                    return true;
                }
            }
        }
        _token.assign(start, _p);
        n.kind = Number::Real;
        n.d = std::strtod(_token.c_str(), nullptr);
        return std::isfinite(n.d);  // the library refuses a number too large for a double
    }

    bool _literal(std::string_view word) {
        if (static_cast<size_t>(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) return false;
        _p += word.size();
        return true;
    }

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
