// Put in front of every source of the web build (top CMakeLists.txt). std::function's policy keeps a
// std::type_info for every stored callable, only for target_type(), which nothing here calls: each of
// the game's ~300 lambdas then carries its long mangled name into the wasm (25 KB). libc++ leaves it
// out when RTTI is off; here RTTI stays on for the rest (dynamic_cast, and shared_ptr, whose layout
// prebuilt libc++ shares), and is hidden from <functional> alone, which is included first, once.
#pragma once
#include <memory>
#ifndef _LIBCPP_NO_RTTI
#define _LIBCPP_NO_RTTI
#include <functional>
#undef _LIBCPP_NO_RTTI
#endif
