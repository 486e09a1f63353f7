/*
 * Turns Firestore-style JSON fields into one canonical text and an index of spans into it.
 * FieldsReader does this in a single pass: map() reads names and calls value(), which goes down
 * through array() and map_value() back to map(), and each appends its part to the output while
 * passing byte sizes up. Spans are offsets rather than pointers because the text still grows while
 * they are made. A false return leaves the text half written, so the factories below drop the
 * object. The remaining methods look up, measure and merge fields using those spans.
 */
#include "cloud/documents/DocumentFields.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include <base/HexDigit.h>

#include "cloud/auth/Crypto.h"
#include "cloud/documents/FirestoreValues.h"
#include "cloud/http/JsonBody.h"

namespace velquor::cloud {

using json = nlohmann::ordered_json;

// Reads JSON text and writes its canonical form in the same pass. Anything it does not take as it is
// (a fault, a limit, a form it does not know) makes it stop with false: the slow reader then gives the
// answer, so that every refusal is worded as before.
class FieldsReader {
public:
    // _out is the document's own text, so spans recorded on the way point into what the document
    // keeps. The reserve is only a guess, as the canonical form can be longer than the input: a
    // bare integer gains quotes, for instance.
    FieldsReader(std::string_view in, DocumentFields& out, bool count_keys) : _in(in), _doc(out), _out(out._text), _count_keys(count_keys) {
        _out.clear();
        _out.reserve(in.size() + 16);
    }

    // {"fields": {…}} with nothing after it.
    bool body() {
        if (!expect('{')) return false;
        ws();
        if (at('}')) {
            ++_pos;
            _out = "{}";
        } else {
            std::string_view key;
            if (!raw_key(key) || key != "fields" || !expect(':')) return false;
            ws();
            // A null map of fields is taken as an empty one here; map_value() does not do the same
            // for nested maps.
            if (literal("null")) {
                _out = "{}";
            } else if (!map(1, true)) {
                return false;
            }
            // A second key after "fields" fails here, since a comma is not accepted.
            if (!expect('}')) return false;
        }
        ws();
        return _pos == _in.size();
    }

    // A map of fields, then nothing.
    bool whole_map() {
        if (!map(1, true)) return false;
        ws();
        return _pos == _in.size();
    }

private:
    using Span = DocumentFields::Span;
    using Value = DocumentFields::Value;

    void ws() {
        while (_pos < _in.size()) {
            char c = _in[_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++_pos;
        }
    }
    bool at(char c) const { return _pos < _in.size() && _in[_pos] == c; }
    // Skips whitespace, then consumes the character only if it matches. The loops rely on this to
    // probe for a comma and, on false, test for the closing bracket at the same place.
    bool expect(char c) {
        ws();
        if (!at(c)) return false;
        ++_pos;
        return true;
    }
    // Does not look at what follows the word: "nullx" passes here and is stopped by the caller's
    // next expect().
    bool literal(std::string_view word) {
        if (_in.substr(_pos, word.size()) != word) return false;
        _pos += word.size();
        return true;
    }
    // Counts structural keys as well as field names, nested ones included.
    // {"fields":{"a":{"integerValue":"1"}}} uses three: fields, a and integerValue. Without
    // _count_keys nothing is counted.
    bool key_budget() { return !_count_keys || ++_keys <= MAX_JSON_KEYS; }

    // A key that is plain ASCII without escapes (a Value's kind, "fields", "values"), not written out.
    bool raw_key(std::string_view& key) {
        ws();
        if (!at('"')) return false;
        size_t start = ++_pos;
        while (_pos < _in.size()) {
            auto c = static_cast<unsigned char>(_in[_pos]);
            if (c == '"') {
                // A view into the input, so unlike a decoded string it stays valid for the whole
                // pass.
                key = _in.substr(start, _pos - start);
                ++_pos;
                return key_budget();
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++_pos;
        }
        return false;
    }

    // Length of the well-formed UTF-8 sequence at i (no overlong forms, surrogates or code points past
    // U+10FFFF), 0 when there is none.
    size_t utf8_sequence(size_t i) const {
        // Reads past the end give 0, which lies outside every tail range, so a sequence cut short
        // fails without a length test of its own.
        auto byte = [&](size_t k) -> unsigned { return i + k < _in.size() ? static_cast<unsigned char>(_in[i + k]) : 0; };
        unsigned c = byte(0);
        auto tail = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xbf) { return byte(k) >= lo && byte(k) <= hi; };
        if (c >= 0xc2 && c <= 0xdf) return tail(1) ? 2 : 0;
        // The narrowed second byte does the range checks: e0 80 80 would be an overlong form, ed
        // a0 80 is the surrogate U+D800, f0 80 80 80 is overlong again and f4 90 80 80 is
        // U+110000, one past the last code point.
        if (c == 0xe0) return tail(1, 0xa0) && tail(2) ? 3 : 0;
        if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) return tail(1) && tail(2) ? 3 : 0;
        if (c == 0xed) return tail(1, 0x80, 0x9f) && tail(2) ? 3 : 0;
        if (c == 0xf0) return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
        if (c >= 0xf1 && c <= 0xf3) return tail(1) && tail(2) && tail(3) ? 4 : 0;
        if (c == 0xf4) return tail(1, 0x80, 0x8f) && tail(2) && tail(3) ? 4 : 0;
        return 0;
    }

    // The four hex digits at i as 0 to 0xffff, or -1 when the input ends early or a character is
    // not a hex digit.
    int hex4(size_t i) const {
        if (i + 4 > _in.size()) return -1;
        int v = 0;
        for (size_t k = i; k < i + 4; ++k) {
            const int d = base::hex_digit(_in[k]);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    }

    // Splits the code point into groups of six bits from the low end: U+20AC becomes e2 82 ac.
    // Surrogate pairs must have been joined before the call, because a lone half would be encoded
    // as three bytes that are not valid UTF-8.
    static void put_utf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s += char(cp);
        } else if (cp < 0x800) {
            s += char(0xc0 | (cp >> 6));
            s += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            s += char(0xe0 | (cp >> 12));
            s += char(0x80 | ((cp >> 6) & 0x3f));
            s += char(0x80 | (cp & 0x3f));
        } else {
            s += char(0xf0 | (cp >> 18));
            s += char(0x80 | ((cp >> 12) & 0x3f));
            s += char(0x80 | ((cp >> 6) & 0x3f));
            s += char(0x80 | (cp & 0x3f));
        }
    }

    // A JSON string, written out as the stored text writes it; `span` is its contents there, `decoded`
    // the string itself (valid until the next string is read).
    bool string(Span& span, std::string_view& decoded) {
        if (!at('"')) return false;
        size_t start = ++_pos, i = start;
        for (;;) {
            // Nothing is written during this first scan. It stops at the closing quote, where the
            // input can be copied as it is, or at the first backslash, where the slower loop below
            // takes over.
            if (i >= _in.size()) return false;
            auto c = static_cast<unsigned char>(_in[i]);
            if (c == '"' || c == '\\') break;
            if (c < 0x20) return false;
            if (c < 0x80) {
                ++i;
            } else if (size_t n = utf8_sequence(i)) {
                i += n;
            } else {
                return false;
            }
        }
        if (_in[i] == '"') {
            // No escapes: the stored form is the text as it came.
            decoded = _in.substr(start, i - start);
            _out += '"';
            // Taken after the opening quote is written, so the span leaves out both quotes: the
            // name "ab" right after a "{" at the start of the text gives offset 2, size 2.
            span = {uint32_t(_out.size()), uint32_t(decoded.size())};
            _out.append(decoded);
            _out += '"';
            _pos = i + 1;
            return true;
        }
        // The part already checked is carried over, and i stays on the backslash.
        _scratch.assign(_in.substr(start, i - start));
        for (;;) {
            if (i >= _in.size()) return false;
            auto c = static_cast<unsigned char>(_in[i]);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c >= 0x80) {
                size_t n = utf8_sequence(i);
                if (!n) return false;
                _scratch.append(_in.substr(i, n));
                i += n;
                continue;
            }
            if (c != '\\') {
                _scratch += char(c);
                ++i;
                continue;
            }
            // Steps over the backslash; the switch then steps over the letter, so the 'u' case
            // finds i on the first hex digit.
            if (++i >= _in.size()) return false;
            switch (_in[i++]) {
                case '"':
                    _scratch += '"';
                    break;
                case '\\':
                    _scratch += '\\';
                    break;
                case '/':
                    _scratch += '/';
                    break;
                case 'b':
                    _scratch += '\b';
                    break;
                case 'f':
                    _scratch += '\f';
                    break;
                case 'n':
                    _scratch += '\n';
                    break;
                case 'r':
                    _scratch += '\r';
                    break;
                case 't':
                    _scratch += '\t';
                    break;
                case 'u': {
                    int cp = hex4(i);
                    if (cp < 0) return false;
                    i += 4;
                    // A low surrogate is valid only as the second half of a pair, which the next
                    // branch consumes.
                    if (cp >= 0xdc00 && cp <= 0xdfff) return false;
                    if (cp >= 0xd800 && cp <= 0xdbff) {
                        if (i + 2 > _in.size() || _in[i] != '\\' || _in[i + 1] != 'u') return false;
                        int low = hex4(i + 2);
                        if (low < 0xdc00 || low > 0xdfff) return false;
                        i += 6;
                        // Each half gives ten bits: d83d and de00 become 0x10000 + 0xf400 + 0x200
                        // = 0x1f600.
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                    }
                    put_utf8(_scratch, uint32_t(cp));
                    break;
                }
                default:
                    return false;
            }
        }
        _pos = i + 1;
        decoded = _scratch;
        size_t quote = _out.size();
        // Written anew from the decoded string, so the client's choice of escapes is not kept. The
        // span is found from the sizes before and after, less the two quotes.
        append_json_string(_out, _scratch);
        span = {uint32_t(quote + 1), uint32_t(_out.size() - quote - 2)};
        return true;
    }

    // A number as nlohmann reads it: integers as 64-bit integers while they fit, else as a double.
    bool number(std::string_view& token, bool& integral) {
        size_t start = _pos;
        if (at('-')) ++_pos;
        auto digit = [&] { return _pos < _in.size() && _in[_pos] >= '0' && _in[_pos] <= '9'; };
        // A leading zero stands alone: for 01 the token is 0, and the 1 left over makes the
        // caller's next expect() fail.
        if (at('0')) {
            ++_pos;
        } else if (digit()) {
            while (digit()) ++_pos;
        } else {
            return false;
        }
        integral = true;
        if (at('.')) {
            ++_pos;
            if (!digit()) return false;
            while (digit()) ++_pos;
            // A fraction or an exponent makes the number non-integral whatever its value, so 1.0
            // and 1e3 are not accepted for an integerValue.
            integral = false;
        }
        if (at('e') || at('E')) {
            ++_pos;
            if (at('+') || at('-')) ++_pos;
            if (!digit()) return false;
            while (digit()) ++_pos;
            integral = false;
        }
        token = _in.substr(start, _pos - start);
        return true;
    }
    static bool to_double(std::string_view token, bool integral, double& out) {
        const char* end = token.data() + token.size();
        // Goes through a 64-bit integer when one fits, signed for negatives and unsigned
        // otherwise, so -0 becomes plain 0 while -0.0 keeps its sign. 18446744073709551616 is one
        // too large for that and is parsed as a double below. A value beyond the range of a
        // double, such as 1e999, is refused.
        if (integral) {
            if (token[0] == '-') {
                int64_t n = 0;
                if (auto r = std::from_chars(token.data(), end, n); r.ec == std::errc{} && r.ptr == end) return out = double(n), true;
            } else {
                uint64_t n = 0;
                if (auto r = std::from_chars(token.data(), end, n); r.ec == std::errc{} && r.ptr == end) return out = double(n), true;
            }
        }
        auto r = std::from_chars(token.data(), end, out);
        return r.ec == std::errc{} && r.ptr == end && std::isfinite(out);
    }
    bool number_value(double& out) {
        std::string_view token;
        bool integral = false;
        return number(token, integral) && to_double(token, integral, out);
    }
    // One spelling for each value: 5, 5.0 and 5e0 are all written as 5.0.
    void put_double(double d) { _out += json(d).dump(); }

    // The string payload of a Value.
    bool string_payload(Span& span, std::string_view& decoded) {
        ws();
        return string(span, decoded);
    }

    // One Value at `depth` (1 for a document's own fields); `record`: what the rules read of it, for a
    // top-level field and the elements of its array.
    bool value(int depth, bool in_array, Value* record, size_t& size) {
        // The depth test comes before any descent, which bounds the recursion. The value is
        // gathered in a local and copied to the record only at the end, once its closing brace has
        // been read.
        if (depth > MAX_VALUE_DEPTH || !expect('{')) return false;
        std::string_view kind;
        if (!raw_key(kind) || !expect(':')) return false;
        ws();
        size_t start = _out.size();
        _out += "{\"";
        _out += kind;
        _out += "\":";
        Value v;
        Span span;
        std::string_view text;
        if (kind == "stringValue") {
            // The limit and the size apply to the decoded bytes, not to the stored form with its
            // escapes; "abc" counts 4.
            if (!string_payload(span, text) || text.size() > MAX_VALUE_BYTES) return false;
            v.kind = ValueKind::String;
            v.string = span;
            size = text.size() + 1;
        } else if (kind == "integerValue") {
            int64_t n = 0;
            // The number may come quoted or bare. The quoted form is written to the output by
            // string(), so it is cut back to this mark and the digits are written again from the
            // parsed value: "007" and 7 are both stored as "7".
            size_t mark = _out.size();
            if (at('"')) {
                if (!string(span, text) || text.empty()) return false;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                if (ec != std::errc{} || end != text.data() + text.size()) return false;
            } else {
                std::string_view token;
                bool integral = false;
                if (!number(token, integral) || !integral) return false;
                auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
                if (ec != std::errc{} || end != token.data() + token.size()) return false;
            }
            _out.resize(mark);
            // Enough for the longest int64_t, 20 characters with its sign. to_chars adds no
            // terminator, so r.ptr gives the length.
            char digits[24];
            auto r = std::to_chars(digits, digits + sizeof digits, n);
            _out += '"';
            v.string = {uint32_t(_out.size()), uint32_t(r.ptr - digits)};
            _out.append(digits, r.ptr);
            _out += '"';
            v.kind = ValueKind::Integer;
            v.integer = n;
            size = 8;
        } else if (kind == "booleanValue") {
            if (literal("true"))
                v.flag = true;
            else if (!literal("false"))
                return false;
            _out += v.flag ? "true" : "false";
            v.kind = ValueKind::Boolean;
            size = 1;
        } else if (kind == "nullValue") {
            // The string "NULL_VALUE" is accepted as another spelling of null, taken back out of
            // the output and stored as plain null.
            if (at('"')) {
                size_t mark = _out.size();
                if (!string(span, text) || text != "NULL_VALUE") return false;
                _out.resize(mark);
            } else if (!literal("null")) {
                return false;
            }
            _out += "null";
            v.kind = ValueKind::Null;
            size = 1;
        } else if (kind == "doubleValue") {
            // JSON numbers cannot express these three, so they stay strings. The number flag tells
            // the cases apart: real is filled in only where it is set, and string only for the
            // names.
            if (at('"')) {
                if (!string(span, text) || (text != "NaN" && text != "Infinity" && text != "-Infinity")) return false;
                v.string = span;
            } else {
                if (!number_value(v.real)) return false;
                v.number = true;
                put_double(v.real);
            }
            v.kind = ValueKind::Double;
            size = 8;
        } else if (kind == "timestampValue") {
            // Parsed only as a check; the text is stored as it was sent, so two spellings of the
            // same moment remain different texts.
            if (!string_payload(span, text) || !parse_timestamp_us(text)) return false;
            v.kind = ValueKind::Timestamp;
            v.string = span;
            size = 8;
        } else if (kind == "bytesValue") {
            // The size is worked out from the length, 3 for each 4 characters, and tested before
            // the decode, so an oversized value is never decoded.
            if (!string_payload(span, text) || text.size() / 4 * 3 > MAX_VALUE_BYTES || !base64_decode(text)) return false;
            v.kind = ValueKind::Bytes;
            v.string = span;
            size = text.size() / 4 * 3;
        } else if (kind == "referenceValue") {
            if (!string_payload(span, text) || !text.starts_with("projects/")) return false;
            v.kind = ValueKind::Reference;
            v.string = span;
            size = text.size() + 1;
        } else if (kind == "arrayValue") {
            // An array directly inside an array is refused, but one inside a map inside an array
            // passes, because map() calls value() with in_array false. array() puts first and
            // count into the local v, which is copied to the record below.
            if (in_array || !array(depth, record ? &v : nullptr, size)) return false;
            v.kind = ValueKind::Array;
        } else if (kind == "mapValue") {
            if (!map_value(depth, size)) return false;
            v.kind = ValueKind::Map;
        } else if (kind == "geoPointValue") {
            if (!geo_point()) return false;
            v.kind = ValueKind::GeoPoint;
            size = 16;
        } else {
            return false;
        }
        if (!expect('}')) return false;  // a second kind, or anything else
        _out += '}';
        // Covers the whole Value with its braces and kind, which lets masked() copy it into
        // another document unchanged.
        v.text = {uint32_t(start), uint32_t(_out.size() - start)};
        if (record) *record = v;
        return true;
    }

    // {} or {"values": […]}; written as {} when empty.
    bool array(int depth, Value* record, size_t& size) {
        size = 0;
        if (!expect('{')) return false;
        ws();
        if (at('}')) {
            ++_pos;
            _out += "{}";
            return true;
        }
        std::string_view key;
        if (!raw_key(key) || key != "values" || !expect(':') || !expect('[')) return false;
        ws();
        // An empty list is written like a missing one, so both spellings give the same stored
        // text.
        if (at(']')) {
            ++_pos;
            _out += "{}";
            return expect('}');
        }
        _out += "{\"values\":[";
        // The elements of one array lie next to each other, so the start and a count describe
        // them. Nothing else can add to the list meanwhile: nested arrays are refused, and values
        // inside maps are read without a record.
        if (record) record->first = uint32_t(_doc._elements.size());
        for (;;) {
            size_t element_size = 0;
            Value* element = nullptr;
            if (record) {
                // The pointer is used only until this element has been read. The next emplace_back
                // may move the whole list, but none happens during that time.
                element = &_doc._elements.emplace_back();
                ++record->count;
            }
            if (!value(depth + 1, true, element, element_size)) return false;
            size += element_size;
            if (expect(',')) {
                _out += ',';
                continue;
            }
            if (!expect(']')) return false;
            break;
        }
        _out += "]}";
        return expect('}');
    }

    // {} or {"fields": {…}}; written as {} when empty.
    bool map_value(int depth, size_t& size) {
        size = 0;
        if (!expect('{')) return false;
        ws();
        if (at('}')) {
            ++_pos;
            _out += "{}";
            return true;
        }
        std::string_view key;
        if (!raw_key(key) || key != "fields" || !expect(':')) return false;
        ws();
        // Marks the place before the wrapper, because whether the map is empty is known only after
        // reading it. {"fields":{}} is then cut back and becomes {}.
        size_t mark = _out.size();
        _out += "{\"fields\":";
        size_t count = 0;
        if (!map(depth + 1, false, &size, &count)) return false;
        if (count == 0) {
            _out.resize(mark);
            _out += "{}";
        } else {
            _out += '}';
        }
        return expect('}');
    }

    bool geo_point() {
        if (!expect('{')) return false;
        double lat = 0, lng = 0;
        bool seen_lat = false, seen_lng = false;
        ws();
        if (!at('}')) {
            for (;;) {
                std::string_view key;
                if (!raw_key(key) || !expect(':')) return false;
                ws();
                // The keys may come in either order but only once. A missing one stays 0, and
                // latitude is written first: {"longitude":5} becomes
                // {"latitude":0.0,"longitude":5.0}.
                if (key == "latitude" && !seen_lat) {
                    seen_lat = true;
                    if (!number_value(lat)) return false;
                } else if (key == "longitude" && !seen_lng) {
                    seen_lng = true;
                    if (!number_value(lng)) return false;
                } else {
                    return false;
                }
                if (expect(',')) continue;
                break;
            }
        }
        // The comparisons are negated so that a NaN would fail them too.
        if (!expect('}') || !(std::fabs(lat) <= 90) || !(std::fabs(lng) <= 180)) return false;
        _out += "{\"latitude\":";
        put_double(lat);
        _out += ",\"longitude\":";
        put_double(lng);
        _out += '}';
        return true;
    }

    // A map of fields by name at `depth`; `top`: the document's own, recorded field by field.
    bool map(int depth, bool top, size_t* size = nullptr, size_t* count = nullptr) {
        if (!expect('{')) return false;
        _out += '{';
        // _names works as a stack shared by nested maps. A nested map adds its names above this
        // point and removes them before returning, so at the end only this map's own names lie
        // above names_from.
        size_t names_from = _names.size(), n = 0, total = 0;
        ws();
        if (at('}')) {
            ++_pos;
        } else {
            for (;;) {
                ws();
                Span name;
                std::string_view decoded;
                // The decoded name may live in _scratch, which a later string can overwrite, so it
                // is checked and measured before the value is read. _field_count runs over the
                // whole document, nested maps included.
                if (!string(name, decoded) || !key_budget() || !valid_field_name(decoded) || ++_field_count > MAX_FIELDS) return false;
                // A field costs its name's length plus 1, and then its value: "a" holding an
                // integer adds 2 + 8 = 10.
                total += decoded.size() + 1;
                _names.push_back(name);
                if (!expect(':')) return false;
                _out += ':';
                DocumentFields::Field* field = nullptr;
                if (top) {
                    // Stays valid while the value is read, since only the top map adds to _fields
                    // and it adds one field at a time.
                    field = &_doc._fields.emplace_back();
                    field->name = name;
                }
                size_t value_size = 0;
                if (!value(depth, false, field ? &field->value : nullptr, value_size)) return false;
                total += value_size;
                ++n;
                if (expect(',')) {
                    _out += ',';
                    continue;
                }
                if (!expect('}')) return false;
                break;
            }
        }
        // Must run before the names are dropped and while their spans still match the written
        // text.
        if (!unique_names(names_from)) return false;
        _names.resize(names_from);
        _out += '}';
        if (top) _doc._size = total;
        if (size) *size = total;
        if (count) *count = n;
        return true;
    }

    // Repeated names are refused: the same name has the same stored form, so the written spans are compared.
    // A small table of hashes up to a few dozen names (its worst case is bounded by their number), a sort past.
    bool unique_names(size_t from) {
        size_t n = _names.size() - from;
        auto view = [&](Span s) { return std::string_view(_out).substr(s.at, s.size); };
        if (n < 2) return true;
        if (n <= 64) {
            // With at most 64 names in 128 slots, half the table stays free, so each probe ends at
            // an empty slot or at a duplicate.
            size_t mask = 127;
            std::fill(std::begin(_table), std::end(_table), uint32_t{0});
            for (size_t i = from; i < _names.size(); ++i) {
                auto name = view(_names[i]);
                // The hash only picks the starting slot. Names that collide are compared in full,
                // so a collision costs another step and cannot cause a false refusal.
                uint64_t h = 14695981039346656037ull;
                for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
                for (size_t slot = h & mask;; slot = (slot + 1) & mask) {
                    if (!_table[slot]) {
                        // Stored as index plus 1, because 0 marks a free slot; the comparison
                        // below subtracts it again.
                        _table[slot] = uint32_t(i + 1);
                        break;
                    }
                    if (view(_names[_table[slot] - 1]) == name) return false;
                }
            }
            return true;
        }
        // These views point into _out, which does not change until the check is done. Sorting
        // brings equal names side by side, so comparing neighbours is enough.
        _sorted.clear();
        for (size_t i = from; i < _names.size(); ++i) _sorted.push_back(view(_names[i]));
        std::sort(_sorted.begin(), _sorted.end());
        return std::adjacent_find(_sorted.begin(), _sorted.end()) == _sorted.end();
    }

    std::string_view _in;
    size_t _pos = 0;
    DocumentFields& _doc;
    std::string& _out;
    bool _count_keys;
    // Never reset, so a reader serves one input only.
    size_t _keys = 0, _field_count = 0;
    std::string _scratch;
    std::vector<Span> _names;
    std::vector<std::string_view> _sorted;
    // Left unset here; unique_names() clears it before each use.
    uint32_t _table[128];
};

// For a posted body, with its "fields" wrapper and the limit on keys. An empty result means only
// that the fast pass stopped, not what was wrong. The reserve guesses one field per 32 bytes of
// input.
std::optional<DocumentFields> DocumentFields::from_body(std::string_view body) {
    DocumentFields d;
    d._fields.reserve(body.size() / 32 + 4);
    if (!FieldsReader(body, d, true).body()) return std::nullopt;
    return d;
}

// For the bare map without its wrapper, and without the limit on keys.
std::optional<DocumentFields> DocumentFields::from_map(std::string_view text) {
    DocumentFields d;
    d._fields.reserve(text.size() / 32 + 4);
    if (!FieldsReader(text, d, false).whole_map()) return std::nullopt;
    return d;
}

// Text from storage has been accepted before, so a failure here is an error to throw and not an
// answer for a client.
DocumentFields DocumentFields::from_stored(std::string_view text) {
    auto d = from_map(text);
    if (!d) throw std::runtime_error("a stored document is damaged");
    return std::move(*d);
}

// Goes through text and the reader again, so spans and sizes are built in one place only; it
// throws as from_stored() does.
DocumentFields DocumentFields::from_canonical(const json& fields) {
    std::string text;
    append_json(text, fields);
    return from_stored(text);
}

// The result points into the stored text when there is nothing to undo, and into scratch
// otherwise. In the second case it lasts only until scratch is used again, so a caller that keeps
// it must copy it.
std::string_view DocumentFields::decoded(Span s, std::string& scratch) const {
    std::string_view v = view(s);
    if (v.find('\\') == std::string_view::npos) return v;
    // The stored form's escapes only: those append_json_string writes.
    scratch.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 >= v.size()) {
            scratch += v[i];
            continue;
        }
        switch (v[++i]) {
            case 'n':
                scratch += '\n';
                break;
            case 'r':
                scratch += '\r';
                break;
            case 't':
                scratch += '\t';
                break;
            case 'b':
                scratch += '\b';
                break;
            case 'f':
                scratch += '\f';
                break;
            case 'u':
                scratch += char(std::stoi(std::string(v.substr(i + 1, 4)), nullptr, 16));
                i += 4;
                break;
            default:
                scratch += v[i];  // " and backslash
        }
    }
    return scratch;
}

// Compares decoded names, so the caller passes the plain name without escapes. It scans in stored
// order, and the pointer leads into _fields, so it must not outlive this object.
const DocumentFields::Field* DocumentFields::find(std::string_view name) const {
    std::string scratch;
    for (const auto& f : _fields)
        if (decoded(f.name, scratch) == name) return &f;
    return nullptr;
}

size_t DocumentFields::document_size(std::string_view name) const {
    // Firestore's own measure: each segment of the name plus 1, 16 for the name, the fields, 32 for the document.
    size_t n = 16 + 32 + _size;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        // For "users/ann" the segments give 6 and 4, which with the fixed 48 makes 58 before the
        // fields. The last segment has no slash after it and ends at the end of the name.
        n += (slash == std::string_view::npos ? name.size() : slash) - start + 1;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return n;
}

json DocumentFields::tree() const { return decode_fields(_text); }

DocumentFields DocumentFields::masked(const DocumentFields& before, const DocumentFields& body,
                                      const std::vector<std::vector<std::string>>& paths) {
    bool top_level = true;
    // One nested path sends the whole merge through the trees below. An empty mask counts as
    // top-level and keeps every field of `before`. Past this point each path has exactly one
    // segment, so p[0] exists.
    for (const auto& p : paths) top_level = top_level && p.size() == 1;
    if (!top_level) return from_canonical(apply_update_mask(before.tree(), body.tree(), paths));
    // Each named field takes the body's value where it has one and is removed where not; new ones follow
    // the kept fields, in the mask's order. Spliced from both texts, which are already canonical.
    std::string scratch;
    // A deque does not move its elements when it grows at the end, so the views used as map keys
    // stay valid; in a vector, short strings would move along with their characters.
    std::deque<std::string> escaped;  // names with escapes, undone
    std::unordered_map<std::string_view, const Field*> given;
    given.reserve(body._fields.size());
    for (const auto& f : body._fields) {
        std::string_view name = body.decoded(f.name, scratch);
        // The name lies in scratch, which the next decode overwrites, so it gets a copy of its
        // own. Other names point straight into the body's text.
        if (name.data() == scratch.data()) name = escaped.emplace_back(scratch);
        given.emplace(name, &f);
    }
    std::unordered_map<std::string_view, bool> named;  // → seen in `before`
    std::vector<std::string_view> order;
    for (const auto& p : paths)
        if (named.try_emplace(p[0], false).second) order.push_back(p[0]);
    std::string text = "{";
    text.reserve(before._text.size() + body._text.size());
    auto put = [&text](const DocumentFields& from, const Field& f) {
        // The text begins with "{", so a longer one already holds a field and needs a comma.
        if (text.size() > 1) text += ',';
        text += '"';
        text += from.view(f.name);
        text += "\":";
        text += from.view(f.value.text);
    };
    // Example: `before` has a, b, c, the body has b and d, and the mask names d, b, a. Here a is
    // dropped, b takes the body's value in its old place and c is kept; the second loop then adds
    // d, giving b, c, d.
    for (const auto& f : before._fields) {
        auto it = named.find(before.decoded(f.name, scratch));
        if (it == named.end()) {
            put(before, f);
            continue;
        }
        it->second = true;
        if (auto g = given.find(it->first); g != given.end()) put(body, *g->second);
    }
    for (auto name : order) {
        // Names seen in `before` were already replaced or removed above; writing one again would
        // repeat the field, which the reader refuses.
        if (named[name]) continue;
        if (auto g = given.find(name); g != given.end()) put(body, *g->second);
    }
    text += '}';
    // Read once more to build the spans and the size for the merged text, since those of the two
    // sources do not fit it.
    return from_stored(text);
}

}  // namespace velquor::cloud
