#include <platform/Browser.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {

class SystemBrowser : public Browser {
public:
    explicit SystemBrowser(std::string opener) : _opener(std::move(opener)) {}
    ~SystemBrowser() override { reap(); }

    bool open(std::string_view url) override {
        reap();
        if (!is_browsable_url(url)) return false;
        std::string address(url);
        // argv entries are not const in the POSIX signature; these strings outlive the call.
        std::vector<char*> argv{_opener.data(), address.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawnp(&pid, _opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            return false;
        }
        _children.push_back(pid);
        return true;
    }

private:
    // The opener usually exits at once after handing the address over; collect it without ever
    // blocking the game's thread on it.
    void reap() {
        _children.erase(std::remove_if(_children.begin(), _children.end(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
                        _children.end());
    }

    std::string _opener;
    std::vector<pid_t> _children;
};

}  // namespace

std::unique_ptr<Browser> make_system_browser(std::string opener) { return std::make_unique<SystemBrowser>(std::move(opener)); }

}  // namespace platform
