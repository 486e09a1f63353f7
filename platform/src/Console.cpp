#include <platform/Console.h>

#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten/console.h>
#endif

namespace platform {

void Console::print(std::string line) {
    if (!_keeping && !_echo) return;
    // One event is one line for whoever reads the log line by line.
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (_echo) {
#ifdef __EMSCRIPTEN__
        _emscripten_err(line.c_str());  // the loader's printErr, as the line on stderr would reach it: the page links no C stdio
#else
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
#endif
    }
    if (!_keeping) return;
    _lines.push_back(std::move(line));
    // Trim in large steps so that a print costs O(1) amortised.
    if (_lines.size() >= 2 * HISTORY_LIMIT) {
        const size_t drop = _lines.size() - HISTORY_LIMIT;
        _lines.erase(_lines.begin(), _lines.begin() + static_cast<std::ptrdiff_t>(drop));
        _next_take = _next_take > drop ? _next_take - drop : 0;
    }
}

std::vector<std::string> Console::take_lines() {
    std::vector<std::string> taken(_lines.begin() + static_cast<std::ptrdiff_t>(_next_take), _lines.end());
    _next_take = _lines.size();
    return taken;
}

}  // namespace platform
