// Walks every screen as built and checks the names that paths rely on: the driver and the DOM address a
// control by its path (data-path in the page), and a short path picks the first match in tree order, so
// a name a path needs must not be shared where that path looks.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/NodePath.h"

namespace {

using testing_support::GameFixture;

class ScreenWalk : public GameFixture {
protected:
    void SetUp() override { start(7); }
};

void visit_all(engine::Node& n, const std::function<void(engine::Node&)>& visit) {
    visit(n);
    for (const auto& c : n.children()) visit_all(*c, visit);
}

size_t named_below(const engine::Node& from, const std::string& name) {
    size_t count = 0;
    for (const auto& c : from.children()) count += (c->name() == name) + named_below(*c, name);
    return count;
}

// The paths the documentation and the pinned run send to the driver.
std::set<std::string> documented_paths() {
    std::set<std::string> paths;
    const std::regex path(R"re("path":"([^"]+)")re");
    for (const char* file : {"/tests/golden/run-seed-7.transcript", "/docs/automation.md", "/README.md"}) {
        std::ifstream in(std::string(VELQUOR_SOURCE_DIR) + file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), path), end; it != end; ++it) paths.insert((*it)[1]);
    }
    return paths;
}

TEST_F(ScreenWalk, EveryControlsFullPathLeadsBackToIt) {
    engine::Node& root = *game().tree().root();
    size_t nodes = 0;
    visit_all(root, [&](engine::Node& n) {
        ++nodes;
        const std::string p = engine::node_path(n);
        EXPECT_EQ(engine::resolve_path(root, p), &n) << p;
    });
    EXPECT_GT(nodes, 500u) << "every screen is built";
}

TEST_F(ScreenWalk, EachStepOfADocumentedPathNamesOneNodeWhereItLooks) {
    engine::Node& root = *game().tree().root();
    size_t checked = 0;
    for (const std::string& path : documented_paths()) {
        // Indexed steps ([1]) choose among equals on purpose; messages exist only once delivered.
        if (path.find('[') != std::string::npos) continue;
        engine::Node* at = &root;
        std::stringstream steps(path);
        std::string step;
        bool first = true;
        while (at && std::getline(steps, step, '/')) {
            if (first && step == root.name()) {
                first = false;
                continue;
            }
            first = false;
            const size_t count = named_below(*at, step);
            if (count == 0) {
                at = nullptr;  // built later in a run (a message, a receipt)
                break;
            }
            EXPECT_EQ(count, 1u) << "\"" << step << "\" of " << path << " is not unique under " << engine::node_path(*at);
            at = engine::resolve_path(*at, step);
        }
        if (at) ++checked;
    }
    EXPECT_GT(checked, 20u);
}

}  // namespace
