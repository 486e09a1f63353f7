#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The pieces of strict JSON that each of our readers shares (the tree reader, Firestore's answer
// reader, the game's data reader), held to what the JSON library's own parser accepts, so that all of
// them refuse the same texts. Each takes the read position by reference and moves it past what it read.
namespace platform::json_scan {

void skip_space(const char*& p, const char* end);
bool literal(const char*& p, const char* end, std::string_view word);

// What the library's UTF-8 decoder makes of the bytes at the start of s, the first of them 0x80 or
// more: the length of a well-formed sequence (no overlong form, no surrogate, nothing past U+10FFFF),
// or minus the number of bytes it rejects before it would start again.
int utf8_sequence(std::string_view s);

// One escape, p at the character after its backslash: the UTF-8 it stands for written into out, and
// its length; 0 where the library refuses it (an unknown letter, bad hex, a surrogate without its pair).
int unescape(const char*& p, const char* end, char (&out)[4]);

// A text, p at its opening quote, through its closing quote: decoded and appended to out when given,
// else only checked. False where the library refuses it.
bool string(const char*& p, const char* end, std::string* out);

// A number to the JSON grammar, p at its first character. Whole numbers within int64 (negative) or
// uint64 (the rest) stay whole, as in the library's tree; anything else is a double, and one that
// overflows to infinity is refused.
struct Number {
    enum Kind { Int, Uint, Real } kind = Int;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};
bool number(const char*& p, const char* end, Number& n);

}  // namespace platform::json_scan
