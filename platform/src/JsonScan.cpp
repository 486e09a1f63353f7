#include <platform/JsonScan.h>

#include <base/HexDigit.h>
#include <base/Utf8.h>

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

namespace {

// A real of at most 15 significant digits times a power of ten within 22: both are exact doubles, so
// one division or product rounds correctly, to what strtod gives. Most reals in a data file are such.
bool short_real(const char* p, const char* end, double& out) {
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t m = 0;
    int digits = 0, exponent = 0;
    auto take = [&](char c) {
        if (m == 0 && c == '0') return true;  // leading zeros carry no digit
        m = m * 10 + static_cast<uint64_t>(c - '0');
        return ++digits <= 15;
    };
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (!take(*p)) return false;
    if (p < end && *p == '.')
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (!take(*p)) return false;
            --exponent;
        }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        int x = 0;
        for (; p < end; ++p) {
            if (x > 1000) return false;
            x = x * 10 + (*p - '0');
        }
        exponent += down ? -x : x;
    }
    if (exponent < -22 || exponent > 22) return false;
    double power = 1;
    for (int i = exponent < 0 ? -exponent : exponent; i > 0; --i) power *= 10;
    const double v = exponent < 0 ? static_cast<double>(m) / power : static_cast<double>(m) * power;
    out = negative ? -v : v;
    return true;
}

// Every other real, and whole numbers past 64 bits: as strtod reads the token.
double long_real(const char* start, const char* end) {
    // strtod wants the token ended: copied, on the stack unless it is very long.
    const auto length = static_cast<size_t>(end - start);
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
    return std::strtod(token, nullptr);
}

// Kept out of number(), which the page compiles whole on its first call, though the game's own files
// never need this part: the wasm optimizer inlines a function with one caller whatever its size, but
// not one called through a pointer it cannot follow.
double (*volatile const read_long_real)(const char*, const char*) = long_real;

}  // namespace

bool number(const char*& p, const char* end, Number& n) {
    const char* start = p;
    bool whole = true;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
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
        // Within 64 bits (int64's range below zero) it stays whole.
        uint64_t u = 0;
        const char* q = start + (negative ? 1 : 0);
        for (; q < p; ++q) {
            const auto d = static_cast<uint64_t>(*q - '0');
            if (u > (UINT64_MAX - d) / 10) break;
            u = u * 10 + d;
        }
        if (q == p && !negative) {
            n.kind = Number::Uint;
            n.u = u;
            return true;
        }
        if (q == p && u <= uint64_t{1} << 63) {
            n.kind = Number::Int;
            n.i = static_cast<int64_t>(0 - u);
            return true;
        }
    }
    n.kind = Number::Real;
    if (!whole && short_real(start, p, n.d)) return true;
    n.d = read_long_real(start, p);
    return std::isfinite(n.d);  // the library refuses a number too large for a double
}

}  // namespace platform::json_scan
