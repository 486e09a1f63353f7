// velquor-cloud: the web client, the account service and the document database in one server.
#include <malloc.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cloud/CloudServer.h"
#include "cloud/Settings.h"

int main(int argc, char** argv) {
    using namespace velquor::cloud;
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parse_settings(args, [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    });
    if (parsed.help) {
        std::cout << settings_usage();
        return 0;
    }
    if (!parsed.settings) {
        std::cerr << "velquor-cloud: " << parsed.error << "\n" << settings_usage();
        return 2;
    }

    // The daily challenge's checker: the one named, else the one installed beside this program, else the
    // one built with it.
    if (parsed.settings->verifier.empty()) {
        std::error_code ec;
        auto beside = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "velquor-verify";
        if (!ec && std::filesystem::exists(beside)) parsed.settings->verifier = beside;
#ifdef VELQUOR_VERIFY_BUILT
        else if (std::filesystem::exists(VELQUOR_VERIFY_BUILT)) parsed.settings->verifier = VELQUOR_VERIFY_BUILT;
#endif
    }

    // Block the stop signals before any thread starts so that only the sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Answers of tens of kilobytes are allocated and freed at a high rate; without these glibc hands the
    // memory back to the kernel after each and pays page faults to get it again.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);

    CloudServer server(*parsed.settings);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "velquor-cloud: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "velquor-cloud: listening on " << server.settings().link_base() << "/ (data in " << server.settings().data_dir.string()
              << ")" << std::endl;

    int signal = 0;
    sigwait(&stop_signals, &signal);
    std::cerr << "velquor-cloud: stopping" << std::endl;
    server.stop();
    std::cerr << "velquor-cloud: stopped" << std::endl;
    return 0;
}
