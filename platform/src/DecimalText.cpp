#include <platform/DecimalText.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace platform {

namespace {

// A non-negative whole number, 32 bits a limb, least significant first.
using Big = std::vector<uint32_t>;

void mul_add(Big& a, uint32_t m, uint32_t add) {
    uint64_t carry = add;
    for (uint32_t& limb : a) {
        const uint64_t t = uint64_t{limb} * m + carry;
        limb = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    if (carry) a.push_back(static_cast<uint32_t>(carry));
}

void times_pow10(Big& a, int e) {
    for (; e >= 9; e -= 9) mul_add(a, 1000000000, 0);
    static constexpr uint32_t P10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (e > 0) mul_add(a, P10[e], 0);
}

int bit_length(const Big& a) {
    for (size_t i = a.size(); i-- > 0;)
        if (a[i]) return static_cast<int>(i * 32) + 32 - __builtin_clz(a[i]);
    return 0;
}

Big shifted(const Big& a, int bits) {
    Big out(static_cast<size_t>(bits / 32), 0);
    const int r = bits % 32;
    uint32_t carry = 0;
    for (uint32_t limb : a) {
        out.push_back(r ? (limb << r) | carry : limb);
        carry = r ? limb >> (32 - r) : 0;
    }
    if (carry) out.push_back(carry);
    return out;
}

int compare(const Big& a, const Big& b) {
    size_t n = a.size(), m = b.size();
    while (n && !a[n - 1]) --n;
    while (m && !b[m - 1]) --m;
    if (n != m) return n < m ? -1 : 1;
    for (size_t i = n; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

void subtract(Big& a, const Big& b) {  // a >= b
    int64_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int64_t t = int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        borrow = t < 0;
        a[i] = static_cast<uint32_t>(t + (borrow ? int64_t{1} << 32 : 0));
    }
}

bool starts_with_word(const char* s, const char* word) {
    for (; *word; ++s, ++word)
        if ((*s | 0x20) != *word) return false;
    return true;
}

// digits (no leading zeros, at least one non-zero) times 10^e, rounded to nearest, ties to even.
double exact(const char* digits, size_t n, int e) {
    if (n <= 15 && e >= -22 && e <= 22) {
        // Both the digits and the power are exact doubles: one correctly rounded operation.
        double d = 0;
        for (size_t i = 0; i < n; ++i) d = d * 10 + (digits[i] - '0');
        double p = 1;
        for (int i = e < 0 ? -e : e; i > 0; --i) p *= 10;
        return e < 0 ? d / p : d * p;
    }
    const int magnitude = e + static_cast<int>(n);  // the value is below 10^magnitude
    if (magnitude > 310) return std::numeric_limits<double>::infinity();
    if (magnitude < -324) return 0;

    Big num, den{1};
    for (size_t i = 0; i < n;) {
        uint32_t chunk = 0, scale = 1;
        for (int k = 0; k < 9 && i < n; ++k, ++i) chunk = chunk * 10 + static_cast<uint32_t>(digits[i] - '0'), scale *= 10;
        mul_add(num, scale, chunk);
    }
    if (e >= 0) times_pow10(num, e);
    else times_pow10(den, -e);

    // 2^k <= num/den < 2^(k+1)
    int k = bit_length(num) - bit_length(den);
    if (k >= 0 ? compare(num, shifted(den, k)) < 0 : compare(shifted(num, -k), den) < 0) --k;
    // The last place kept is 2^s: 53 bits for a normal double, fewer below the smallest normal one.
    const int s = k - 52 < -1074 ? -1074 : k - 52;
    if (s >= 0) den = shifted(den, s);
    else num = shifted(num, -s);
    uint64_t m = 0;
    for (int i = 53; i >= 0; --i) {
        const Big step = shifted(den, i);
        if (compare(num, step) >= 0) {
            subtract(num, step);
            m |= uint64_t{1} << i;
        }
    }
    const int half = compare(shifted(num, 1), den);
    if (half > 0 || (half == 0 && (m & 1))) ++m;

    uint64_t bits;
    if (s == -1074) {
        bits = m;  // below the smallest normal (or rounded up to it)
    } else {
        bits = (uint64_t(k + 1023) << 52) + (m - (uint64_t{1} << 52));
        if (bits >= 0x7FF0000000000000ull) return std::numeric_limits<double>::infinity();
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The digits of a finite, non-negative double: those of its whole part, then those of its fraction
// (which a binary fraction always ends), produced one at a time.
class Digits {
public:
    explicit Digits(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits &= ~(uint64_t{1} << 63);
        const int stored = static_cast<int>(bits >> 52);
        uint64_t m = bits & ((uint64_t{1} << 52) - 1);
        int e = stored == 0 ? -1074 : stored - 1075;
        if (stored != 0) m |= uint64_t{1} << 52;
        if (e >= 0) {
            _whole_text(m, e);
        } else {
            const int k = -e;
            const uint64_t whole = k < 64 ? m >> k : 0;
            if (whole) {
                char buf[24];
                _whole.assign(buf, std::to_chars(buf, buf + sizeof buf, whole).ptr);
            }
            // The fraction, m's bits below 2^-k, over 2^k.
            _k = k;
            _frac.assign(static_cast<size_t>(k / 32 + 2), 0);
            const uint64_t low = k < 64 ? m & ((uint64_t{1} << k) - 1) : m;
            _frac[0] = static_cast<uint32_t>(low);
            _frac[1] = static_cast<uint32_t>(low >> 32);
        }
    }

    // Digits before the point; 0 below one.
    int point() const { return static_cast<int>(_whole.size()); }

    // Digit i of the whole expansion (the whole part's, then the fraction's); asked for in order.
    int digit(size_t i) {
        if (i < _whole.size()) return _whole[i] - '0';
        while (_made.size() <= i - _whole.size()) _made.push_back(static_cast<char>(_next()));
        return _made[i - _whole.size()];
    }

    // Whether any digit after digit i is not zero; digit i has been asked for.
    bool nonzero_after(size_t i) const {
        for (size_t j = i + 1; j < _whole.size(); ++j)
            if (_whole[j] != '0') return true;
        for (size_t j = i + 1 > _whole.size() ? i + 1 - _whole.size() : 0; j < _made.size(); ++j)
            if (_made[j]) return true;
        for (uint32_t limb : _frac)
            if (limb) return true;
        return false;
    }

private:
    std::string _whole;
    Big _frac;  // little-endian limbs of the fraction's numerator
    int _k = 0;
    std::string _made;

    int _next() {
        if (_frac.empty()) return 0;
        mul_add(_frac, 10, 0);  // room was made for the digit: no limb is added
        const size_t at = static_cast<size_t>(_k / 32);
        const int bit = _k % 32;
        const uint64_t top = (uint64_t{at + 1 < _frac.size() ? _frac[at + 1] : 0} << 32 | _frac[at]) >> bit;
        _frac[at] &= bit ? (uint32_t{1} << bit) - 1 : 0;
        if (at + 1 < _frac.size()) _frac[at + 1] = 0;
        return static_cast<int>(top);
    }

    // m * 2^e written out in decimal, through nine digits at a time.
    void _whole_text(uint64_t m, int e) {
        std::vector<uint32_t> n(static_cast<size_t>(e / 32 + 3), 0);
        const size_t at = static_cast<size_t>(e / 32);
        const int bit = e % 32;
        const uint64_t low = m << bit, high = bit ? m >> (64 - bit) : 0;
        n[at] = static_cast<uint32_t>(low);
        n[at + 1] = static_cast<uint32_t>(low >> 32);
        n[at + 2] = static_cast<uint32_t>(high);
        std::vector<uint32_t> chunks;
        for (;;) {
            while (!n.empty() && n.back() == 0) n.pop_back();
            if (n.empty()) break;
            uint64_t rem = 0;
            for (size_t i = n.size(); i-- > 0;) {
                const uint64_t x = rem << 32 | n[i];
                n[i] = static_cast<uint32_t>(x / 1000000000);
                rem = x % 1000000000;
            }
            chunks.push_back(static_cast<uint32_t>(rem));
        }
        char buf[16];
        for (size_t i = chunks.size(); i-- > 0;) {
            const char* end = std::to_chars(buf, buf + sizeof buf, chunks[i]).ptr;
            const size_t len = static_cast<size_t>(end - buf);
            if (i + 1 < chunks.size()) _whole.append(9 - len, '0');
            _whole.append(buf, len);
        }
    }
};

// The first count digits from digit first on, rounded to nearest at the digit after them, ties to
// even; true when rounding up carried out of them (the digits are then "1" and zeros, one more).
bool rounded(Digits& d, size_t first, size_t count, std::string& out) {
    out.clear();
    for (size_t i = 0; i < count; ++i) out += static_cast<char>('0' + d.digit(first + i));
    const int next = d.digit(first + count);
    const int last = count ? out.back() - '0' : first ? d.digit(first - 1) : 0;
    const bool up = next > 5 || (next == 5 && (d.nonzero_after(first + count) || last % 2 == 1));
    if (!up) return false;
    for (size_t i = out.size(); i-- > 0;) {
        if (out[i] != '9') {
            ++out[i];
            return false;
        }
        out[i] = '0';
    }
    out.insert(out.begin(), '1');
    return true;
}

bool special(double v, std::string& out) {
    if (std::signbit(v)) out += '-';
    if (std::isnan(v)) out += "nan";
    else if (std::isinf(v)) out += "inf";
    else return false;
    return true;
}

}  // namespace

double decimal_to_double(const char* text, char** end) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    auto done = [&](const char* at, double value) {
        if (end) *end = const_cast<char*>(at);
        return negative ? -value : value;
    };

    if (starts_with_word(p, "inf")) return done(p + (starts_with_word(p, "infinity") ? 8 : 3), std::numeric_limits<double>::infinity());
    if (starts_with_word(p, "nan")) {
        const char* q = p + 3;
        if (*q == '(') {
            const char* r = q + 1;
            while ((*r >= '0' && *r <= '9') || ((*r | 0x20) >= 'a' && (*r | 0x20) <= 'z') || *r == '_') ++r;
            if (*r == ')') q = r + 1;
        }
        return done(q, std::numeric_limits<double>::quiet_NaN());
    }

    // Significant digits, at most MAX_DIGITS of them: past that a non-zero tail only needs to be
    // known to be there (one more digit 1), since a halfway point between two doubles never needs
    // more digits than that to be written out.
    constexpr size_t MAX_DIGITS = 780;
    std::vector<char> digits;
    int e = 0;  // value = digits * 10^e
    bool any = false, tail = false;
    auto take = [&](char c, bool after_point) {
        any = true;
        if (digits.empty() && c == '0') {
            if (after_point) --e;
            return;
        }
        if (digits.size() < MAX_DIGITS) {
            digits.push_back(c);
            if (after_point) --e;
        } else {
            if (c != '0') tail = true;
            if (!after_point) ++e;
        }
    };
    for (; *p >= '0' && *p <= '9'; ++p) take(*p, false);
    if (*p == '.') {
        const char* q = p + 1;
        if (any || (*q >= '0' && *q <= '9')) {
            p = q;
            for (; *p >= '0' && *p <= '9'; ++p) take(*p, true);
        }
    }
    if (!any) {
        if (end) *end = const_cast<char*>(text);
        return 0;
    }
    if ((*p | 0x20) == 'e') {
        const char* q = p + 1;
        const bool minus = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        if (*q >= '0' && *q <= '9') {
            int x = 0;
            for (; *q >= '0' && *q <= '9'; ++q)
                if (x < 100000) x = x * 10 + (*q - '0');
            e += minus ? -x : x;
            p = q;
        }
    }
    if (tail) {
        digits.push_back('1');
        --e;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back(), ++e;
    if (digits.empty()) return done(p, 0);
    const double value = exact(digits.data(), digits.size(), e);
    if (value == 0 || value == std::numeric_limits<double>::infinity()) errno = ERANGE;
    return done(p, value);
}

// printf("%.*f", decimals, v)
std::string fixed_text(double v, int decimals) {
    std::string out;
    if (special(v, out)) return out;
    Digits d(std::fabs(v));
    const size_t point = static_cast<size_t>(d.point());
    std::string digits;
    const bool carried = rounded(d, 0, point + static_cast<size_t>(decimals), digits);
    const size_t whole = point + (carried ? 1 : 0);
    if (whole == 0) out += '0';
    out.append(digits, 0, whole);
    if (decimals > 0) {
        out += '.';
        out.append(digits, whole, std::string::npos);
    }
    return out;
}

// printf("%.*g", precision, v)
std::string general_text(double v, int precision) {
    std::string out;
    if (special(v, out)) return out;
    const int p = precision < 1 ? 1 : precision;
    std::string digits(static_cast<size_t>(p), '0');
    int exponent = 0;
    if (v != 0) {
        Digits d(std::fabs(v));
        size_t first = 0;
        while (d.digit(first) == 0) ++first;
        exponent = d.point() - 1 - static_cast<int>(first);
        if (rounded(d, first, static_cast<size_t>(p), digits)) {
            digits.pop_back();
            ++exponent;
        }
    }
    std::string fraction;
    if (exponent >= -4 && exponent < p) {
        if (exponent >= 0) {
            out.append(digits, 0, static_cast<size_t>(exponent) + 1);
            fraction = digits.substr(static_cast<size_t>(exponent) + 1);
        } else {
            out += '0';
            fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out += digits[0];
        fraction = digits.substr(1);
    }
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += '.' + fraction;
    if (exponent < -4 || exponent >= p) {
        out += exponent < 0 ? "e-" : "e+";
        const int a = exponent < 0 ? -exponent : exponent;
        if (a < 10) out += '0';
        char buf[8];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, a).ptr);
    }
    return out;
}

}  // namespace platform
