#include "game/content/DataValue.h"

#include "base/Utf8.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace game {

const DataValue* DataValue::find(std::string_view key) const {
    if (_kind != Kind::object) return nullptr;
    for (uint32_t i = _count; i-- > 0;)
        if (_entries[i]._key == key) return &_entries[i];
    return nullptr;
}

// Recursive descent over the text. A container's entries wait on one stack until it closes, then move
// together into the document's values, so that the entries of each container sit side by side.
class DataParser {
public:
    DataParser(std::string_view text, DataDocument& doc) : _p(text.data()), _end(text.data() + text.size()), _room(text.size()), _doc(doc) {}

    bool document() {
        if (_end - _p >= 3 && std::memcmp(_p, "\xEF\xBB\xBF", 3) == 0) _p += 3;  // a byte-order mark
        DataValue root;
        if (!value(root, 0)) return false;
        skip_space();
        if (_p != _end) return false;
        _doc._values.push_back(root);
        return true;
    }

private:
    using Kind = DataValue::Kind;

    void skip_space() {
        while (_p != _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) ++_p;
    }
    bool literal(std::string_view word) {
        if (static_cast<size_t>(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) return false;
        _p += word.size();
        return true;
    }
    bool digit() const { return _p != _end && *_p >= '0' && *_p <= '9'; }

    bool value(DataValue& out, int depth) {
        skip_space();
        if (_p == _end) return false;
        switch (*_p) {
        case '{': return container(out, depth, true);
        case '[': return container(out, depth, false);
        case '"': out._kind = Kind::text; return string(out._text);
        case 't': out._kind = Kind::boolean; out._number.flag = true; return literal("true");
        case 'f': out._kind = Kind::boolean; out._number.flag = false; return literal("false");
        case 'n': out._kind = Kind::null; return literal("null");
        default: return number(out);
        }
    }

    bool container(DataValue& out, int depth, bool object) {
        if (depth >= DataDocument::MAX_DEPTH) return false;
        ++_p;
        const char close = object ? '}' : ']';
        const size_t first = _pending.size();
        skip_space();
        if (_p != _end && *_p == close) {
            ++_p;
        } else {
            for (;;) {
                DataValue entry;
                if (object) {
                    skip_space();
                    if (_p == _end || *_p != '"' || !string(entry._key)) return false;
                    skip_space();
                    if (_p == _end || *_p != ':') return false;
                    ++_p;
                }
                if (!value(entry, depth + 1)) return false;
                _pending.push_back(entry);
                skip_space();
                if (_p == _end) return false;
                if (*_p == close) {
                    ++_p;
                    break;
                }
                if (*_p++ != ',') return false;
            }
        }
        out._kind = object ? Kind::object : Kind::list;
        out._count = static_cast<uint32_t>(_pending.size() - first);
        auto& values = _doc._values;
        // The space was counted before reading (one slot kept for the root): entries never move.
        if (values.capacity() - values.size() < size_t(out._count) + 1) return false;
        out._entries = values.data() + values.size();
        values.insert(values.end(), _pending.begin() + static_cast<std::ptrdiff_t>(first), _pending.end());
        _pending.resize(first);
        return true;
    }

    // One well-formed UTF-8 sequence: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool utf8() {
        const auto c = static_cast<unsigned char>(*_p);
        int n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) n = 1;
        else if (c == 0xE0) n = 2, lo = 0xA0;
        else if (c == 0xED) n = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) n = 2;
        else if (c == 0xF0) n = 3, lo = 0x90;
        else if (c == 0xF4) n = 3, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) n = 3;
        else return false;
        if (_end - _p < n + 1) return false;
        for (int i = 1; i <= n; ++i) {
            const auto b = static_cast<unsigned char>(_p[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return false;
        }
        _p += n + 1;
        return true;
    }

    bool put(const char* from, size_t n) {
        if (_room - _doc._unescaped_size < n) return false;
        std::memcpy(_doc._unescaped.get() + _doc._unescaped_size, from, n);
        _doc._unescaped_size += n;
        return true;
    }

    bool hex4(uint32_t& out) {
        if (_end - _p < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *_p++;
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (v < 0) return false;
            out = out * 16 + static_cast<uint32_t>(v);
        }
        return true;
    }

    bool escape() {
        if (_end - _p < 2) return false;
        const char e = _p[1];
        _p += 2;
        char one = 0;
        switch (e) {
        case '"': case '\\': case '/': one = e; break;
        case 'b': one = '\b'; break;
        case 'f': one = '\f'; break;
        case 'n': one = '\n'; break;
        case 'r': one = '\r'; break;
        case 't': one = '\t'; break;
        case 'u': {
            uint32_t cp = 0;
            if (!hex4(cp)) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint32_t low = 0;
                if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') return false;
                _p += 2;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return false;
            }
            char b[4];
            return put(b, base::encode_utf8(cp, b));
        }
        default: return false;
        }
        return put(&one, 1);
    }

    bool string(std::string_view& out) {
        ++_p;  // the opening quote
        const char* start = _p;
        // Most texts have no escapes: they are read where they are.
        while (_p != _end && *_p != '\\') {
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                out = std::string_view(start, static_cast<size_t>(_p - start));
                ++_p;
                return true;
            }
            if (c < 0x20) return false;
            if (c < 0x80) ++_p;
            else if (!utf8()) return false;
        }
        if (_p == _end) return false;
        const size_t at = _doc._unescaped_size;
        if (!put(start, static_cast<size_t>(_p - start))) return false;
        while (_p != _end) {
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                out = std::string_view(_doc._unescaped.get() + at, _doc._unescaped_size - at);
                return true;
            }
            if (c < 0x20) return false;
            const char* from = _p;
            if (c == '\\') {
                if (!escape()) return false;
                continue;
            }
            if (c < 0x80) ++_p;
            else if (!utf8()) return false;
            if (!put(from, static_cast<size_t>(_p - from))) return false;
        }
        return false;
    }

    bool number(DataValue& out) {
        const char* start = _p;
        const bool negative = *_p == '-';
        if (negative) ++_p;
        if (_p != _end && *_p == '0') {
            ++_p;
        } else if (digit()) {
            while (digit()) ++_p;
        } else {
            return false;
        }
        bool whole = true;
        if (_p != _end && *_p == '.') {
            whole = false;
            ++_p;
            if (!digit()) return false;
            while (digit()) ++_p;
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            whole = false;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-')) ++_p;
            if (!digit()) return false;
            while (digit()) ++_p;
        }
        if (whole) {
            uint64_t v = 0;
            bool fits = true;
            for (const char* d = start + (negative ? 1 : 0); d != _p && fits; ++d) {
                const auto n = static_cast<uint64_t>(*d - '0');
                if (v > (std::numeric_limits<uint64_t>::max() - n) / 10) fits = false;
                else v = v * 10 + n;
            }
            constexpr uint64_t most = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
            if (fits && !negative) {
                out._kind = Kind::integer;
                out._number.integer = static_cast<int64_t>(v);
                out._unsigned = v > most;
                return true;
            }
            if (fits && v <= most + 1) {
                out._kind = Kind::integer;
                out._number.integer = v == most + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v);
                return true;
            }
        }
        // Fractions, exponents and whole numbers past 64 bits: a real, as strtod reads the token.
        const std::string token(start, _p);
        char* end = nullptr;
        const double d = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size() || !std::isfinite(d)) return false;
        out._kind = Kind::real;
        out._number.real = d;
        return true;
    }

    const char* _p;
    const char* _end;
    size_t _room;  // the decoded texts' block
    DataDocument& _doc;
    std::vector<DataValue> _pending;
};

std::optional<DataDocument> DataDocument::parse(std::string_view text) {
    // Every value but the first follows a comma or opens a container: an upper bound on their number.
    size_t bound = 1;
    for (char c : text) bound += c == ',' || c == '[' || c == '{';
    DataDocument doc;
    doc._values.reserve(bound + 1);
    doc._unescaped = std::make_unique<char[]>(text.size());
    DataParser parser(text, doc);
    if (!parser.document()) return std::nullopt;
    return doc;
}

}  // namespace game
