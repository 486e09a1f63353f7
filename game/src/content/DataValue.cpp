/*
 * Reads a JSON text into one flat array of values and looks up object members by key.
 * DataDocument::parse sizes the storage from a count over the text, then DataParser walks the text
 * once, its methods moving the shared cursor _p forward and returning false on the first thing
 * they cannot accept, which gives up the whole document. Texts without escapes are views into the
 * source, so the source must outlive the document; decoded ones lie in a block that the document
 * owns.
 */
#include "game/content/DataValue.h"

#include <platform/JsonScan.h>

#include <cstring>
#include <limits>

namespace game {

// Searches from the last entry back, so the later of two equal keys wins: {"a":1,"a":2} yields 2
// for a. Null means either no such key or not an object, so a parent of the wrong kind looks like
// one with missing members.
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
        // The root goes in last, after its descendants, into the slot that container() keeps free.
        _doc._values.push_back(root);
        return true;
    }

private:
    using Kind = DataValue::Kind;

    void skip_space() { platform::json_scan::skip_space(_p, _end); }
    bool literal(std::string_view word) { return platform::json_scan::literal(_p, _end, word); }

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

    // Nested containers share _pending: each notes where its own entries begin and cuts the stack
    // back to there when it closes. For [1,[2,3]] the stack holds 1, then 2 and 3 above it; the
    // inner list moves those two out, its own value is pushed over the 1, and the outer list then
    // moves both.
    bool container(DataValue& out, int depth, bool object) {
        // The root container has depth 0, so at most MAX_DEPTH containers nest, which also bounds
        // the recursion.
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

    // One well-formed UTF-8 sequence, as the JSON library holds it.
    bool utf8() {
        const int n = platform::json_scan::utf8_sequence(std::string_view(_p, static_cast<size_t>(_end - _p)));
        if (n <= 0) return false;
        _p += n;
        return true;
    }

    bool put(const char* from, size_t n) {
        if (_room - _doc._unescaped_size < n) return false;
        std::memcpy(_doc._unescaped.get() + _doc._unescaped_size, from, n);
        _doc._unescaped_size += n;
        return true;
    }

    bool escape() {
        ++_p;  // the backslash
        char bytes[4];
        const int n = platform::json_scan::unescape(_p, _end, bytes);
        return n > 0 && put(bytes, static_cast<size_t>(n));
    }

    bool string(std::string_view& out) {
        ++_p;  // the opening quote
        const char* start = _p;
        // Most texts have no escapes: they are read where they are.
        while (_p != _end && *_p != '\\') {
            // char may be signed: without the cast, bytes from 0x80 up could count as below 0x20
            // and be refused as control characters.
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
        // From the first backslash on, the text is rebuilt in the document's block: the part
        // already scanned, then piece by piece. Nothing else is written there before the closing
        // quote, so the result is one unbroken run.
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
        using platform::json_scan::Number;
        Number n;
        if (!platform::json_scan::number(_p, _end, n)) return false;
        if (n.kind == Number::Real) {
            out._kind = Kind::real;
            out._number.real = n.d;
            return true;
        }
        out._kind = Kind::integer;
        // A value above the int64_t maximum keeps its 64 bits in integer and is marked by
        // _unsigned: 18446744073709551615 is stored as -1 with the mark set, a Uint of 5 as a
        // plain 5.
        const bool big = n.kind == Number::Uint && n.u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        out._number.integer = n.kind == Number::Int ? n.i : static_cast<int64_t>(n.u);
        out._unsigned = big;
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
    // For [1,[2]] two brackets and a comma give 1 + 3 = 4: the outer list, 1, the inner list and
    // 2. Commas and brackets inside texts only raise the bound.
    for (char c : text) bound += c == ',' || c == '[' || c == '{';
    DataDocument doc;
    doc._values.reserve(bound + 1);
    // An escape is longer than what it stands for (\n is two bytes and gives one), so the decoded
    // texts together fit in the length of the source.
    doc._unescaped = std::make_unique<char[]>(text.size());
    DataParser parser(text, doc);
    if (!parser.document()) return std::nullopt;
    return doc;
}

}  // namespace game
