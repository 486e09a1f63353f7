// velquor-headless: the game with no renderer, one JSON command per line on stdin, one answer per line
// on stdout. See docs/automation.md.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Driver.h"
#include "RunLog.h"
#include "engine/SceneTree.h"
#include "game/shell/NumberCounter.h"
#include "platform/Console.h"
#include "platform/VirtualClock.h"

namespace {

// Writes all of text to standard output; false once it is closed.
bool write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(1, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        text.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: velquor-headless [--seed N] [--data-dir DIR] [--offline] [--probe-url URL] [--record FILE] [--auth-url URL]\n"
        "                        [--firestore-url URL] [--project ID] [--api-key KEY] [--android-plugin]\n"
        "       velquor-headless --replay FILE\n");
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

// Plays a run log and prints the end state and score on one line; non-zero when the log does not replay.
int replay_file(const std::string& file, game::Content content) {
    headless::ReplayLimits limits;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "velquor-headless: cannot read %s\n", file.c_str());
        return 2;
    }
    // Read one byte past the limit, so that an oversized log is refused rather than cut.
    std::string text(limits.max_bytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    auto result = headless::replay(text, std::move(content), limits);
    std::cout << result.to_json().dump(-1, ' ', false, platform::Json::error_handler_t::replace) << '\n';
    return result.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    headless::Options options;
    std::string record_file, replay_file_name;
    bool data_dir_given = false;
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
            data_dir_given = true;
        } else if (arg == "--offline") {
            options.offline = true;
        } else if (arg == "--probe-url" && i + 1 < argc) {
            options.probe_url = argv[++i];
            if (!game::is_allowed_probe_url(options.probe_url)) {
                std::fprintf(stderr, "velquor-headless: --probe-url needs an https address, or http on 127.0.0.1, [::1] or localhost\n");
                return 2;
            }
        } else if (arg == "--record" && i + 1 < argc) {
            record_file = argv[++i];
        } else if (arg == "--replay" && i + 1 < argc) {
            replay_file_name = argv[++i];
        } else if ((arg == "--auth-url" || arg == "--firestore-url") && i + 1 < argc) {
            std::string url = argv[++i];
            while (!url.empty() && url.back() == '/') url.pop_back();
            if (!platform::is_allowed_cloud_root(url)) {
                std::fprintf(stderr, "velquor-headless: %s needs an https address, or http on 127.0.0.1, [::1] or localhost\n",
                             arg.c_str());
                return 2;
            }
            (arg == "--auth-url" ? options.auth_url : options.firestore_url) = url;
        } else if (arg == "--project" && i + 1 < argc) {
            options.project_id = argv[++i];
        } else if (arg == "--api-key" && i + 1 < argc) {
            options.api_key = argv[++i];
        } else if (arg == "--android-plugin") {
            options.android_plugin = true;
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

    std::string problem;
    headless::cloud_endpoints(options, &problem);
    if (!problem.empty()) std::fprintf(stderr, "velquor-headless: %s\n", problem.c_str());

    if (!replay_file_name.empty()) return replay_file(replay_file_name, std::move(*content.content));

    // A recorded run plays as its replay will: seeded, offline, in a fresh data directory.
    std::ofstream log;
    std::unique_ptr<headless::ScratchDataDir> scratch;
    if (!record_file.empty()) {
        if (data_dir_given) {
            std::fprintf(stderr, "velquor-headless: --record plays in a fresh data directory; leave out --data-dir\n");
            return 2;
        }
        if (!options.seed) {
            std::random_device device;
            options.seed = (static_cast<uint64_t>(device()) << 32) ^ device();
        }
        options.offline = true;
        scratch = std::make_unique<headless::ScratchDataDir>();
        if (scratch->path().empty()) {
            std::fprintf(stderr, "velquor-headless: cannot make a data directory for the recorded run\n");
            return 2;
        }
        options.data_dir = scratch->path();
        log.open(record_file, std::ios::binary | std::ios::trunc);
        if (!log) {
            std::fprintf(stderr, "velquor-headless: cannot write %s\n", record_file.c_str());
            return 2;
        }
        log << headless::run_log_header(*options.seed) << '\n' << std::flush;
        // Flushed line by line: a driver that dies mid-run leaves the log of every input it took.
        options.record = [&log](const platform::Json& command) { log << command.dump() << '\n' << std::flush; };
    }

    headless::Driver driver(std::move(options), std::move(*content.content));
    // Every line that has arrived is answered, and the answers go out in one write before the driver
    // waits for more: a bot that waits for each answer gets it at once, a streamed run costs no write per line.
    std::string input, answers;
    std::vector<char> chunk(1 << 16);
    bool end = false;
    while (!driver.finished()) {
        input.erase(0, driver.handle_input(input, end, answers));
        if (!answers.empty() && !write_all(answers)) return 1;
        answers.clear();
        if (end || driver.finished()) break;
        const ssize_t got = ::read(0, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) end = true;
        else input.append(chunk.data(), static_cast<size_t>(got));
    }
    return 0;
}
