/*
 * Two locale-independent text helpers: one reduces a Content-Type value to a form that can be
 * compared directly, the other escapes text straight into the caller's buffer.
 */
#include "cloud/http/JsonBody.h"

#include <algorithm>

namespace velquor::cloud {

using nlohmann::json;

std::string media_type(const Request& request) {
    auto it = request.find(http::field::content_type);
    if (it == request.end()) return "";
    std::string_view all(it->value().data(), it->value().size());
    // Without a semicolon find gives npos and the whole value stays; "Text/JSON; charset=utf-8"
    // ends as "text/json".
    all = all.substr(0, all.find(';'));
    // What the C locale's isspace and tolower do, without a call per character.
    std::string v;
    v.reserve(all.size());
    for (char c : all) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
        v.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    return v;
}


void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Start of the bytes not yet copied, so a stretch without escapes goes out in one append.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or where char is signed the bytes of UTF-8 sequences would be negative and be
        // taken for control characters.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    out.append(text.substr(run));
    out += '"';
}

}  // namespace velquor::cloud
