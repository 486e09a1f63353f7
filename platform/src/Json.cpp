#include <platform/Json.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <base/Utf8.h>
#include <platform/JsonScan.h>

namespace platform {

namespace {

using json_scan::utf8_sequence;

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

    void _ws() { json_scan::skip_space(_p, _end); }
    bool _literal(std::string_view word) { return json_scan::literal(_p, _end, word); }
    bool _string(std::string& out) { return json_scan::string(_p, _end, &out); }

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

    bool _number(Json& slot) {
        json_scan::Number n;
        if (!json_scan::number(_p, _end, n)) return false;
        if (n.kind == json_scan::Number::Int) slot = n.i;
        else if (n.kind == json_scan::Number::Uint) slot = n.u;
        else slot = n.d;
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
            const int n = utf8_sequence(s.substr(i));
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
