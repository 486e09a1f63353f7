// Settings from flags and the environment.
#include <gtest/gtest.h>

#include <map>

#include "cloud/Settings.h"

namespace velquor::cloud {
namespace {

// The map takes the place of the process environment: a name it lacks is reported as unset, so
// variables of the machine running the tests can't change a result.
SettingsResult parse(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    return parse_settings(args, [&](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
}

TEST(CloudSettings, FlagsWinOverTheEnvironmentAndDefaultsAreSafe) {
    auto d = parse({});
    ASSERT_TRUE(d.settings);
    EXPECT_EQ(d.settings->port, 8080);
    EXPECT_EQ(d.settings->bind, "127.0.0.1");
    EXPECT_EQ(d.settings->project, "demo-velquor");
    EXPECT_TRUE(d.settings->api_key.empty());

    // The port is given twice, and 9000 from the flag must beat 7000 from the environment; the
    // project comes from the environment alone. Both spellings, "--flag value" and "--flag=value",
    // are covered.
    auto r = parse({"--port", "9000", "--web-root=/srv/web", "--sync", "full"},
                   {{"VELQUOR_CLOUD_PORT", "7000"}, {"VELQUOR_CLOUD_PROJECT", "my-game"}, {"VELQUOR_CLOUD_SMTP_URL", "smtp://mail:25"}});
    ASSERT_TRUE(r.settings) << r.error;
    EXPECT_EQ(r.settings->port, 9000);
    EXPECT_EQ(r.settings->project, "my-game");
    EXPECT_EQ(r.settings->smtp_url, "smtp://mail:25");
    EXPECT_EQ(r.settings->web_root, "/srv/web");
    EXPECT_EQ(r.settings->sync, SyncMode::Full);
    EXPECT_EQ(r.settings->link_base(), "http://127.0.0.1:9000");

    // In turn: a port above 65535, digits followed by letters, an unknown flag, a flag without its
    // value, a value outside the known set, and an argument that is no flag.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--port", "70000"}, {"--port", "12ab"}, {"--nope", "1"}, {"--port"}, {"--sync", "sometimes"}, {"stray"}}) {
        auto b = parse(bad);
        EXPECT_FALSE(b.settings) << bad[0];
        EXPECT_FALSE(b.error.empty());
    }
    EXPECT_FALSE(parse({}, {{"VELQUOR_CLOUD_PORT", "x"}}).settings);
    EXPECT_TRUE(parse({"--help"}).help);
}

}  // namespace
}  // namespace velquor::cloud
