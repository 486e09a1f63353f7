#include <platform/Json.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace platform {

std::optional<Json> parse_json(std::string_view text) {
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

namespace {

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t more = 0;
        uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) more = 1, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, code = c & 0x07;
        else return false;
        if (i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are refused, as the JSON library does.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

// A JSON string as the library writes it (UTF-8 kept, control characters escaped); text that is not
// UTF-8 goes through the library, which replaces what it cannot read.
void append_json_string(std::string& out, std::string_view s) {
    // Bytes written as they are: printable ASCII but the quote and the backslash.
    static constexpr auto PLAIN = [] {
        std::array<bool, 256> t{};
        for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
        return t;
    }();
    bool plain = true;
    for (char ch : s)
        if (!PLAIN[static_cast<unsigned char>(ch)]) {
            plain = false;
            break;
        }
    if (plain) {
        out += '"';
        out += s;
        out += '"';
        return;
    }
    if (!valid_utf8(s)) {
        out += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    static constexpr char HEX[] = "0123456789abcdef";
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void append_json(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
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
            for (size_t i = 0; i < value.size(); ++i) {
                if (i) out += ',';
                append_json(out, value[i]);
            }
            out += ']';
            return;
        }
        case Json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); return;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            char buf[24];
            auto [end, ec] = value.is_number_unsigned() ? std::to_chars(buf, buf + sizeof buf, value.get<uint64_t>())
                                                         : std::to_chars(buf, buf + sizeof buf, value.get<int64_t>());
            out.append(buf, end);
            return;
        }
        case Json::value_t::null: out += "null"; return;
        default:
            // Reals (and the rest) in the library's own shortest form.
            out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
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
