#pragma once

#include <cstddef>
#include <string>

namespace platform {

// strtod's contract in the C locale, decimal forms only (digits, a point, an exponent; "inf",
// "infinity", "nan"), correctly rounded with plain integer arithmetic. The web build's strtod: the C
// library's computes in 128-bit long double, which the wasm has to carry in software.
double decimal_to_double(const char* text, char** end);

// Reals as printf writes them with "%.*f" and "%.*g" (exactly rounded, ties to even, "inf", "nan"),
// from the value's exact decimal expansion: the page's one writer of reals, so it needs no printf.
std::string fixed_text(double v, int decimals);
std::string general_text(double v, int precision);

}  // namespace platform
