// The C library's decimal readers, replaced for the web build (the JSON reader's numbers come through
// strtod): musl's work in 128-bit long double, which wasm carries as about 10 KB of software arithmetic.
// All of the one C library file's names are defined here, or the linker would bring that file in for
// the others (libc++'s std::stof and std::stold name them) and find strtod twice. Nothing of the game
// reads a float or a long double from text; those two go through the double.
#include <stdlib.h>

#include <platform/DecimalText.h>

extern "C" {
double strtod(const char* __restrict text, char** __restrict end) { return platform::decimal_to_double(text, end); }
float strtof(const char* __restrict text, char** __restrict end) { return static_cast<float>(platform::decimal_to_double(text, end)); }
long double strtold(const char* __restrict text, char** __restrict end) { return platform::decimal_to_double(text, end); }
float strtof_l(const char* __restrict text, char** __restrict end, struct __locale_struct*) { return strtof(text, end); }
double strtod_l(const char* __restrict text, char** __restrict end, struct __locale_struct*) { return platform::decimal_to_double(text, end); }
long double strtold_l(const char* __restrict text, char** __restrict end, struct __locale_struct*) {
    return platform::decimal_to_double(text, end);
}
}
