// velquor-replay: the web build's replayer, run under Node. It plays run logs with the same core the page
// compiles, so that a log replays to the same end in the browser's build as natively.
//
//     node velquor-replay.js FILE…   one line per log, as velquor-headless --replay prints it
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "RunLog.h"

int main(int argc, char** argv) {
    auto content = game::load_embedded_content();
    if (!content.content) {
        std::fprintf(stderr, "velquor-replay: bad game data: %s\n", content.error.c_str());
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            std::fprintf(stderr, "velquor-replay: cannot read %s\n", argv[i]);
            return 2;
        }
        auto result = headless::replay(text, *content.content);
        std::cout << result.to_json().dump(-1, ' ', false, platform::Json::error_handler_t::replace) << '\n';
        if (!result.ok) failed = 1;
    }
    return failed;
}
