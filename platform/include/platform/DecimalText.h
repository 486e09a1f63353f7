#pragma once

#include <cstddef>

namespace platform {

// strtod's contract in the C locale, decimal forms only (digits, a point, an exponent; "inf",
// "infinity", "nan"), correctly rounded with plain integer arithmetic. The web build's strtod: the C
// library's computes in 128-bit long double, which the wasm has to carry in software.
double decimal_to_double(const char* text, char** end);

}  // namespace platform
