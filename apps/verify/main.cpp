// velquor-verify: plays posted daily challenge runs again and says what each scores.
//
//     velquor-verify --serve              one request per line on stdin, one answer per line on stdout:
//                                         {"day":"2026-12-30","log":"<the run log>"} →
//                                         {"ok":true,"score":…,"commands":…} or {"ok":false,"error":"…"}
//     velquor-verify --day DAY FILE       checks one log file and prints the answer
//
// velquor-cloud keeps a few of these running and hands them the runs players post: a log that crashes or
// stalls a checker takes down that process only, never the server.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "DailyCheck.h"

namespace {

constexpr size_t MAX_REQUEST = (1u << 20) * 7;  // a log of 1 MiB escaped in JSON, at worst

std::string answer_line(const platform::Json& answer) { return answer.dump(-1, ' ', false, platform::Json::error_handler_t::replace); }

int serve(const game::Content& content) {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        platform::Json answer;
        auto request = line.size() > MAX_REQUEST ? std::nullopt : platform::parse_json(line);
        if (!request || !request->is_object() || !request->contains("day") || !(*request)["day"].is_string() ||
            !request->contains("log") || !(*request)["log"].is_string()) {
            answer = {{"ok", false}, {"error", "The request must be {\"day\":…,\"log\":…}."}};
        } else {
            answer = verify::check_daily((*request)["day"].get<std::string>(), (*request)["log"].get<std::string>(), content).to_json();
        }
        std::cout << answer_line(answer) << '\n' << std::flush;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto content = game::load_embedded_content();
    if (!content.content) {
        std::fprintf(stderr, "velquor-verify: bad game data: %s\n", content.error.c_str());
        return 2;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--serve" && argc == 2) return serve(*content.content);
    if (mode == "--day" && argc == 4) {
        std::ifstream in(argv[3], std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            std::fprintf(stderr, "velquor-verify: cannot read %s\n", argv[3]);
            return 2;
        }
        auto verdict = verify::check_daily(argv[2], text, *content.content);
        std::cout << answer_line(verdict.to_json()) << '\n';
        return verdict.ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: velquor-verify --serve | --day YYYY-MM-DD FILE\n");
    return 2;
}
