// The suites run with the game's assertions compiled in: a programmer's mistake stops the test that
// makes it instead of reading on with a default.
#include <gtest/gtest.h>

TEST(Build, AssertionsAreCompiledIntoTheSuites) {
#ifdef NDEBUG
    FAIL() << "NDEBUG is set: the assertions of engine, platform and game are compiled out";
#else
    SUCCEED();
#endif
}
