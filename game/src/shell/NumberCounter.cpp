/*
 * Once ready, logs how many decimal digits it takes to write out the integers from 0 up to END.
 */
#include "game/shell/NumberCounter.h"

#include <string>

#include "game/run/TextRules.h"
#include "platform/Console.h"

namespace game {

// end itself is excluded: for 12, ten one-digit and two two-digit numbers give 14.
int64_t NumberCounter::count_digits(int64_t end) {
    int64_t total = 0;
    for (int64_t i = 0; i < end; ++i) total += static_cast<int64_t>(std::to_string(i).size());
    return total;
}

void NumberCounter::_ready() {
    _console.print("Scene loaded!");
    _console.print(comma_sep(count_digits(END)));
}

}  // namespace game
