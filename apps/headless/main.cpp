// velquor-headless: the game with no renderer, one JSON command per line on stdin, one answer per line
// on stdout. See docs/automation.md.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "Driver.h"
#include "engine/SceneTree.h"
#include "game/shell/NumberCounter.h"
#include "platform/Console.h"
#include "platform/VirtualClock.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: velquor-headless [--seed N] [--data-dir DIR] [--offline] [--probe-url URL]\n");
    return 2;
}

// The number self-test: the counter screen built on its own tree, its console lines printed.
int self_test() {
    platform::VirtualClock clock;
    engine::SceneTree tree(clock);
    platform::Console console;
    tree.run_event([&] { tree.set_root(std::make_unique<game::NumberCounter>(console)); });
    for (const auto& line : console.take_lines()) std::printf("%s\n", line.c_str());
    tree.set_root(nullptr);
    tree.flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    headless::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            std::string v = argv[++i];
            uint64_t seed = 0;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc{} || ptr != v.data() + v.size()) {
                std::fprintf(stderr, "velquor-headless: --seed needs a whole number, got \"%s\"\n", v.c_str());
                return 2;
            }
            options.seed = seed;
        } else if (arg == "--data-dir" && i + 1 < argc) {
            options.data_dir = argv[++i];
        } else if (arg == "--offline") {
            options.offline = true;
        } else if (arg == "--probe-url" && i + 1 < argc) {
            options.probe_url = argv[++i];
            if (!game::is_allowed_probe_url(options.probe_url)) {
                std::fprintf(stderr, "velquor-headless: --probe-url needs an https address, or http on 127.0.0.1, [::1] or localhost\n");
                return 2;
            }
        } else if (arg == "--self-test") {
            return self_test();
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "velquor-headless: unknown option \"%s\"\n", arg.c_str());
            return usage();
        }
    }

    auto content = game::load_embedded_content();
    if (!content.content) {
        std::fprintf(stderr, "velquor-headless: bad game data: %s\n", content.error.c_str());
        return 2;
    }

    std::ios::sync_with_stdio(false);
    headless::Driver driver(std::move(options), std::move(*content.content));
    std::string line;
    while (!driver.finished() && std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::cout << driver.handle_line(line) << '\n' << std::flush;
    }
    return 0;
}
