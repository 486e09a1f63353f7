#include <platform/JsonScan.h>

#include <base/HexDigit.h>
#include <base/Utf8.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::json_scan {

namespace {

bool hex4(const char*& p, const char* end, uint32_t& v) {
    if (end - p < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = base::hex_digit(p[i]);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    p += 4;
    return true;
}

bool digit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }

}  // namespace

void skip_space(const char*& p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
}

bool literal(const char*& p, const char* end, std::string_view word) {
    if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
    p += word.size();
    return true;
}

int utf8_sequence(std::string_view s) {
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

int unescape(const char*& p, const char* end, char (&out)[4]) {
    if (p >= end) return 0;
    switch (*p++) {
        case '"': out[0] = '"'; return 1;
        case '\\': out[0] = '\\'; return 1;
        case '/': out[0] = '/'; return 1;
        case 'b': out[0] = '\b'; return 1;
        case 'f': out[0] = '\f'; return 1;
        case 'n': out[0] = '\n'; return 1;
        case 'r': out[0] = '\r'; return 1;
        case 't': out[0] = '\t'; return 1;
        case 'u': {
            uint32_t code;
            if (!hex4(p, end, code)) return 0;
            if (code >= 0xDC00 && code <= 0xDFFF) return 0;  // a low surrogate alone
            if (code >= 0xD800 && code <= 0xDBFF) {
                uint32_t low;
                if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return 0;
                p += 2;
                if (!hex4(p, end, low) || low < 0xDC00 || low > 0xDFFF) return 0;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            return static_cast<int>(base::encode_utf8(code, out));
        }
        default: return 0;
    }
}

bool string(const char*& p, const char* end, std::string* out) {
    ++p;  // the opening quote
    for (;;) {
        // Printable ASCII but the quote and the backslash: taken as a run.
        const char* run = p;
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
               static_cast<unsigned char>(*p) < 0x80)
            ++p;
        if (out && p > run) out->append(run, static_cast<size_t>(p - run));
        if (p >= end) return false;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            ++p;
            return true;
        }
        if (c < 0x20) return false;  // a control character must be escaped
        if (c == '\\') {
            ++p;
            char bytes[4];
            const int n = unescape(p, end, bytes);
            if (n == 0) return false;
            if (out) out->append(bytes, static_cast<size_t>(n));
            continue;
        }
        const int n = utf8_sequence(std::string_view(p, static_cast<size_t>(end - p)));
        if (n <= 0) return false;
        if (out) out->append(p, static_cast<size_t>(n));
        p += n;
    }
}

bool number(const char*& p, const char* end, Number& n) {
    const char* start = p;
    bool whole = true;
    if (p < end && *p == '-') ++p;
    if (p >= end) return false;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (digit(p, end)) ++p;
    } else {
        return false;
    }
    if (p < end && *p == '.') {
        whole = false;
        ++p;
        if (!digit(p, end)) return false;
        while (digit(p, end)) ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        whole = false;
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (!digit(p, end)) return false;
        while (digit(p, end)) ++p;
    }
    if (whole) {
        if (*start == '-') {
            auto [ptr, ec] = std::from_chars(start, p, n.i);
            if (ec == std::errc{} && ptr == p) {
                n.kind = Number::Int;
                return true;
            }
        } else {
            auto [ptr, ec] = std::from_chars(start, p, n.u);
            if (ec == std::errc{} && ptr == p) {
                n.kind = Number::Uint;
                return true;
            }
        }
    }
    // Fractions, exponents and whole numbers past 64 bits: a double, as strtod reads the token.
    // strtod wants the token ended: copied, on the stack unless it is very long.
    const auto length = static_cast<size_t>(p - start);
    char small[64];
    std::string large;
    char* token = small;
    if (length >= sizeof small) {
        large.assign(start, length);
        token = large.data();
    } else {
        std::memcpy(small, start, length);
        small[length] = '\0';
    }
    n.kind = Number::Real;
    n.d = std::strtod(token, nullptr);
    return std::isfinite(n.d);  // the library refuses a number too large for a double
}

}  // namespace platform::json_scan
