// A run kept on disk and resumed in another game ends exactly where the same run played without a
// break ends: bots' seeded runs are recorded, played up to a break in one game, which is then dropped
// as a closed tab or a killed app would drop it, and finished in a new game started with another seed
// on the same data directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "Bots.h"
#include "Driver.h"
#include "RunLog.h"
#include "game/run/RunSave.h"

namespace {

using platform::Json;

game::Content content() {
    auto loaded = game::load_embedded_content();
    EXPECT_TRUE(loaded.content) << loaded.error;
    return std::move(*loaded.content);
}

std::unique_ptr<headless::Driver> driver_on(const std::filesystem::path& dir, uint64_t seed) {
    headless::Options options;
    options.seed = seed;
    options.data_dir = dir;
    options.offline = true;
    options.network_wait = 0;
    return std::make_unique<headless::Driver>(std::move(options), content());
}

std::string path_of(const Json& command) { return command.value("path", std::string{}); }

// Where a run may break: after a day (a travel) or a trade (a confirmed purchase or sale), when the
// next input is one a player can give on the city as it comes back: the city's own bar, a row, or a
// threat that was waiting for an answer. (The lotto and race results are shown once and not again.)
bool can_break_after(const std::vector<Json>& commands, size_t k) {
    if (k + 1 >= commands.size()) return false;
    const std::string here = path_of(commands[k]), next = path_of(commands[k + 1]);
    const bool day_or_trade = here.find("TravelButton") != std::string::npos || here.ends_with("PurchasePanel/HBoxButtons/ButtonConfirm");
    const bool takes_up = next.ends_with("/Button") || next.ends_with("ButtonTravel") || next.ends_with("ButtonMessage") ||
                          next.ends_with("ButtonShark") || next.ends_with("ButtonFinish") || next.find("ThreatPopup/") != std::string::npos;
    return day_or_trade && takes_up && commands[k + 1].value("cmd", "") == "press";
}

TEST(Resume, AKeptRunFinishedInANewGameEndsWithTheSameStateAndScoreAsTheRunPlayedThrough) {
    int resumed = 0, with_threat = 0, with_inbox = 0;
    for (const std::string& bot : sim::bot_names())
        for (uint64_t seed : {29u}) {
            std::vector<Json> commands;
            Json reference;
            headless::ScratchDataDir reference_dir;
            const sim::Outcome outcome = sim::play_run(
                seed, bot, content(), reference_dir.path(), [&](const Json& c) { commands.push_back(c); }, &reference);
            ASSERT_TRUE(outcome.finished) << bot << " seed " << seed << ": " << outcome.stuck;

            std::vector<size_t> breaks;
            for (size_t k = 0; k < commands.size(); ++k)
                if (can_break_after(commands, k)) breaks.push_back(k);
            ASSERT_GE(breaks.size(), 3u) << bot;
            // Early, in the middle and late in the run, and on a threat waiting for its answer if one came.
            std::vector<size_t> chosen = {breaks[breaks.size() / 6], breaks[breaks.size() / 2], breaks.back()};
            for (size_t k : breaks)
                if (path_of(commands[k + 1]).find("ThreatPopup/") != std::string::npos) {
                    chosen.push_back(k);
                    break;
                }
            for (size_t at : chosen) {
                SCOPED_TRACE(bot + " seed " + std::to_string(seed) + ", break after " + commands[at].dump());
                headless::ScratchDataDir dir;
                {
                    auto first = driver_on(dir.path(), seed);
                    for (size_t i = 0; i <= at; ++i) ASSERT_TRUE(first->handle(commands[i]).value("ok", false)) << commands[i].dump();
                    if (first->game().global().kept_run()["parts"].dump().find("\"offer_open\":true") != std::string::npos) ++with_threat;
                    if (first->game().global().kept_run()["parts"].dump().find("\"kind\":\"Message") != std::string::npos) ++with_inbox;
                }  // dropped without quitting
                ASSERT_TRUE(std::filesystem::exists(dir.path() / std::string(game::RUN_FILE)));

                auto second = driver_on(dir.path(), seed + 1000003);  // the file's generator, not this seed
                Json answer = second->handle({{"cmd", "continue"}});
                ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
                for (size_t i = at + 1; i < commands.size(); ++i)
                    ASSERT_TRUE(second->handle(commands[i]).value("ok", false)) << "command " << i << ": " << commands[i].dump();
                EXPECT_EQ(second->handle({{"cmd", "state"}})["state"], reference);
                EXPECT_FALSE(std::filesystem::exists(dir.path() / std::string(game::RUN_FILE))) << "a finished run leaves nothing to continue";
                ++resumed;
            }
        }
    EXPECT_GE(resumed, 15);
    EXPECT_GT(with_threat, 0) << "no break fell on a threat waiting for its answer";
    EXPECT_GT(with_inbox, 0) << "no break fell on an inbox with offers in it";
}

}  // namespace
