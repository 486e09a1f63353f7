#include <platform/Json.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <base/Utf8.h>

namespace platform {

namespace {

// What the library's UTF-8 decoder makes of the bytes at the start of s, the first of them 0x80 or
// more: the length of a well-formed sequence (no overlong form, no surrogate, nothing past U+10FFFF),
// or minus the number of bytes it rejects before it would start again.
int utf8_check(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    int more;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) more = 1;
    else if (c == 0xE0) more = 2, lo = 0xA0;
    else if (c == 0xED) more = 2, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) more = 2;
    else if (c == 0xF0) more = 3, lo = 0x90;
    else if (c == 0xF4) more = 3, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) more = 3;
    else return -1;
    for (int k = 1; k <= more; ++k) {
        if (static_cast<size_t>(k) >= s.size()) return -static_cast<int>(s.size());  // cut short
        const auto d = static_cast<unsigned char>(s[static_cast<size_t>(k)]);
        if (k == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return -k;
    }
    return more + 1;
}

// Strict JSON into the library's tree, held to what the library's own parser accepts (a byte-order
// mark skipped, UTF-8 checked, escapes and surrogate pairs, one value and nothing after it; whole
// numbers within uint64/int64 stay whole, the rest are doubles and an infinite one is refused; a
// member given twice keeps its last value), so the page need not link that parser and its messages.
// Nesting is kept on a stack of our own, never the call stack.
class TextReader {
public:
    explicit TextReader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {
        if (_end - _p >= 3 && _p[0] == '\xEF' && _p[1] == '\xBB' && _p[2] == '\xBF') _p += 3;
    }

    std::optional<Json> read() {
        Json root;
        Json* slot = &root;
        std::vector<Json*> open;
        for (;;) {
            _ws();
            if (_p >= _end) return std::nullopt;
            switch (*_p) {
                case '{':
                    ++_p;
                    *slot = Json::object();
                    _ws();
                    if (_p < _end && *_p == '}') {
                        ++_p;
                        break;
                    }
                    open.push_back(slot);
                    if (!(slot = _member(*slot))) return std::nullopt;
                    continue;
                case '[':
                    ++_p;
                    *slot = Json::array();
                    _ws();
                    if (_p < _end && *_p == ']') {
                        ++_p;
                        break;
                    }
                    open.push_back(slot);
                    slot = &slot->get_ref<Json::array_t&>().emplace_back();
                    continue;
                case '"': {
                    std::string text;
                    if (!_string(text)) return std::nullopt;
                    *slot = std::move(text);
                    break;
                }
                case 't':
                    if (!_literal("true")) return std::nullopt;
                    *slot = true;
                    break;
                case 'f':
                    if (!_literal("false")) return std::nullopt;
                    *slot = false;
                    break;
                case 'n':
                    if (!_literal("null")) return std::nullopt;
                    *slot = nullptr;
                    break;
                default:
                    if (!_number(*slot)) return std::nullopt;
            }
            // A value ended: close what ends with it, then on to the next member or item.
            for (;;) {
                _ws();
                if (open.empty()) {
                    // The library takes a NUL byte for the end of the text.
                    if (_p != _end && *_p != '\0') return std::nullopt;
                    return root;
                }
                Json& container = *open.back();
                const bool object = container.is_object();
                if (_p < _end && *_p == ',') {
                    ++_p;
                    slot = object ? _member(container) : &container.get_ref<Json::array_t&>().emplace_back();
                    if (!slot) return std::nullopt;
                    break;
                }
                if (_p < _end && *_p == (object ? '}' : ']')) {
                    ++_p;
                    open.pop_back();
                    continue;
                }
                return std::nullopt;
            }
        }
    }

private:
    const char* _p;
    const char* _end;
    std::string _token;

    void _ws() {
        while (_p < _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) ++_p;
    }

    bool _literal(std::string_view word) {
        if (static_cast<size_t>(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) return false;
        _p += word.size();
        return true;
    }

    // `"key" :` and the member's slot, which a key given again reuses.
    Json* _member(Json& object) {
        _ws();
        std::string key;
        if (_p >= _end || *_p != '"' || !_string(key)) return nullptr;
        _ws();
        if (_p >= _end || *_p != ':') return nullptr;
        ++_p;
        return &object.get_ref<Json::object_t&>()[std::move(key)];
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
            const int d = _hex(*_p++);
            if (d < 0) return false;
            v = v << 4 | static_cast<uint32_t>(d);
        }
        return true;
    }

    bool _string(std::string& out) {
        ++_p;
        for (;;) {
            const char* run = _p;
            while (_p < _end && *_p != '"' && *_p != '\\' && static_cast<unsigned char>(*_p) >= 0x20 &&
                   static_cast<unsigned char>(*_p) < 0x80)
                ++_p;
            out.append(run, static_cast<size_t>(_p - run));
            if (_p >= _end) return false;
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                return true;
            }
            if (c < 0x20) return false;  // a control character must be escaped
            if (c == '\\') {
                if (++_p >= _end) return false;
                switch (*_p++) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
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
                        base::append_utf8(out, code);
                        break;
                    }
                    default: return false;
                }
                continue;
            }
            const int n = utf8_check(std::string_view(_p, static_cast<size_t>(_end - _p)));
            if (n <= 0) return false;
            out.append(_p, static_cast<size_t>(n));
            _p += n;
        }
    }

    bool _number(Json& slot) {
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
            if (++_p >= _end || *_p < '0' || *_p > '9') return false;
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
                int64_t i = 0;
                auto [ptr, ec] = std::from_chars(start, _p, i);
                if (ec == std::errc{} && ptr == _p) {
                    slot = i;
                    return true;
                }
            } else {
                uint64_t u = 0;
                auto [ptr, ec] = std::from_chars(start, _p, u);
                if (ec == std::errc{} && ptr == _p) {
                    slot = u;
                    return true;
                }
            }
        }
        _token.assign(start, _p);
        const double d = std::strtod(_token.c_str(), nullptr);
        if (!std::isfinite(d)) return false;  // too large for a double
        slot = d;
        return true;
    }
};

}  // namespace

std::optional<Json> parse_json(std::string_view text) { return TextReader(text).read(); }

// A JSON string as the library writes it with its replace handler: UTF-8 kept, control characters
// escaped, and each ill-formed sequence written as U+FFFD where the library's decoder rejects it.
void append_json_string(std::string& out, std::string_view s) {
    // Bytes written as they are: printable ASCII but the quote and the backslash.
    static constexpr auto PLAIN = [] {
        std::array<bool, 256> t{};
        for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
        return t;
    }();
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        const size_t run = i;
        while (i < s.size() && PLAIN[static_cast<unsigned char>(s[i])]) ++i;
        out.append(s, run, i - run);
        if (i >= s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const int n = utf8_check(s.substr(i));
            if (n > 0) {
                out.append(s, i, static_cast<size_t>(n));
                i += static_cast<size_t>(n);
            } else {
                out += "\xEF\xBF\xBD";
                i += static_cast<size_t>(-n);
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                static constexpr char HEX[] = "0123456789abcdef";
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
            }
        }
    }
    out += '"';
}

namespace {

void append_integer(std::string& out, auto value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

}  // namespace

void append_json(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, key);
                out += ':';
                append_json(out, item);
            }
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value.get_ref<const Json::array_t&>()) {
                if (!first) out += ',';
                first = false;
                append_json(out, item);
            }
            out += ']';
            return;
        }
        case Json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); return;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer: append_integer(out, value.get<int64_t>()); return;
        case Json::value_t::number_unsigned: append_integer(out, value.get<uint64_t>()); return;
        case Json::value_t::number_float: {
            // The library's shortest form that reads back the same; what is not finite is null.
            const double d = value.get<double>();
            if (!std::isfinite(d)) {
                out += "null";
                return;
            }
            char buf[64];
            out.append(buf, nlohmann::detail::to_chars(buf, buf + sizeof buf, d));
            return;
        }
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            out += "{\"bytes\":[";
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (i) out += ',';
                append_integer(out, static_cast<unsigned>(bytes[i]));
            }
            out += "],\"subtype\":";
            if (bytes.has_subtype()) append_integer(out, static_cast<uint64_t>(bytes.subtype())), out += '}';
            else out += "null}";
            return;
        }
        case Json::value_t::null: out += "null"; return;
        case Json::value_t::discarded: out += "<discarded>"; return;
    }
}

std::string dump_json(const Json& value) {
    std::string out;
    append_json(out, value);
    return out;
}

std::string& JsonObjectText::raw(std::string_view key) {
    _members.push_back({key, _text.size(), 0});
    return _text;
}

void JsonObjectText::put_number(std::string_view key, int64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    raw(key).append(buf, end);
}

void JsonObjectText::put_number(std::string_view key, uint64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    raw(key).append(buf, end);
}

void JsonObjectText::append_to(std::string& out) {
    // Each member's text runs to the next one's start; the order they were put in breaks ties, so the last wins.
    for (size_t i = 0; i < _members.size(); ++i) _members[i].end = i + 1 < _members.size() ? _members[i + 1].begin : _text.size();
    std::sort(_members.begin(), _members.end(), [](const Member& a, const Member& b) { return a.key < b.key || (a.key == b.key && a.begin < b.begin); });
    out += '{';
    bool first = true;
    for (size_t i = 0; i < _members.size(); ++i) {
        if (i + 1 < _members.size() && _members[i + 1].key == _members[i].key) continue;
        if (!first) out += ',';
        first = false;
        append_json_string(out, _members[i].key);
        out += ':';
        out.append(_text, _members[i].begin, _members[i].end - _members[i].begin);
    }
    out += '}';
    _text.clear();
    _members.clear();
}

}  // namespace platform
