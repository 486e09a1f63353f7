#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The console log: free text, one line per event, never shown to the player. The headless driver
// reads the lines written since it last asked; the history is bounded so a long session cannot grow
// without limit.
class Console {
public:
    static constexpr size_t HISTORY_LIMIT = 10000;

    void print(std::string line);                                         // also echoes to stderr when echo is on
    // A fixed line: no string is made for a log nobody keeps or sees.
    void print(const char* line) {
        if (wanted()) print(std::string(line));
    }
    // Whether a line printed now is kept or echoed: a line put together from numbers need not be made otherwise.
    bool wanted() const { return _keeping || _echo; }
    std::vector<std::string> take_lines();                                // the lines since the last take
    const std::vector<std::string>& all_lines() const { return _lines; }  // at least the last HISTORY_LIMIT
    void set_echo(bool on) { _echo = on; }
    bool echo() const { return _echo; }
    // Off: lines are echoed (when echo is on) but not kept, for a game whose log nobody reads (a
    // simulator's thousands of runs). The game never reads its own log.
    void set_keeping(bool on) { _keeping = on; }

private:
    std::vector<std::string> _lines;
    size_t _next_take = 0;  // index into _lines of the first line not yet taken
    bool _echo = false;
    bool _keeping = true;
};

}  // namespace platform
