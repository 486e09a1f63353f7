#pragma once

// A whole game driven in-process through the headless driver, in a fresh data directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "Driver.h"
#include "RunSetup.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"
#include "engine/NodePath.h"

namespace testing_support {

using platform::Json;

inline std::filesystem::path fresh_dir(const std::string& tag) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("velquor-test-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class GameFixture : public ::testing::Test {
protected:
    std::filesystem::path data_dir;
    std::unique_ptr<headless::Driver> driver;
    // The app opens on the login screen (or the start menu); most tests want a run on the city screen.
    bool start_in_city = true;

    void TearDown() override {
        driver.reset();
        std::error_code ec;
        if (!data_dir.empty()) std::filesystem::remove_all(data_dir, ec);
    }

    // Starts a game with a fixed seed; `tweak` may change the content first (a smaller market, other names).
    void start(uint64_t seed, const std::function<void(game::Content&)>& tweak = {}, bool offline = true) {
        auto loaded = game::load_embedded_content();
        ASSERT_TRUE(loaded.content) << loaded.error;
        if (tweak) tweak(*loaded.content);
        if (data_dir.empty()) data_dir = fresh_dir("game");
        // The last game goes first, with the writes it still had to make: one game at a time per directory.
        driver.reset();
        headless::Options options;
        options.seed = seed;
        options.data_dir = data_dir;
        options.offline = offline;
        options.network_wait = 2.0;
        driver = std::make_unique<headless::Driver>(options, std::move(*loaded.content));
        if (start_in_city) enter_city();
    }

    // Skips the login the way a player does and starts (or continues) the run.
    void enter_city() {
        if (shown("Login/Buttons/ButtonSkipLogin")) {
            press("Login/Buttons/ButtonSkipLogin");
            press("NoticePopup/CloseButton");
        }
        press("StartMenu/MenuButtons/StartRunButton");
    }

    Json run(const Json& command) { return driver->handle(command); }
    // A command that must succeed.
    Json ok(const Json& command) {
        Json answer = run(command);
        EXPECT_EQ(answer.value("ok", false), true) << command.dump() << " → " << answer.dump();
        return answer;
    }
    void press(const std::string& path) { ok({{"cmd", "press"}, {"path", path}}); }
    Json tree(const std::string& path) { return ok({{"cmd", "tree"}, {"path", path}})["tree"]; }
    std::string text(const std::string& path) { return tree(path).value("text", std::string{}); }
    bool shown(const std::string& path) { return tree(path).value("shown", false); }
    Json state() { return ok({{"cmd", "state"}})["state"]; }
    std::vector<std::string> log() { return ok({{"cmd", "log"}})["lines"].get<std::vector<std::string>>(); }

    game::Game& game() { return driver->game(); }
    game::Global& global() { return driver->game().global(); }
    game::Front& front() { return driver->game().front(); }
    testing_support::RunSetup arrange() { return testing_support::RunSetup(global()); }
    game::BaseCity* city_screen() { return dynamic_cast<game::BaseCity*>(front().city()); }
    game::BaseDistrict* district_panel() { return dynamic_cast<game::BaseDistrict*>(front().district()); }
    // The market row that shows an item, by the item's name.
    game::BaseItem& row_of(const std::string& item_name) {
        for (engine::Node* n : driver->game().tree().members("item"))
            if (auto* row = dynamic_cast<game::BaseItem*>(n); row && row->item_name == item_name) return *row;
        throw std::runtime_error("no row shows " + item_name);
    }
    template <class T>
    T& node(const std::string& path) {
        std::string error;
        game().tree().build_lazy_parts();  // as the driver does before it reads
        auto* n = engine::resolve_path(*game().tree().root(), path, &error);
        auto* t = dynamic_cast<T*>(n);
        if (!t) throw std::runtime_error("no node of the wanted type at " + path + ": " + error);
        return *t;
    }
    // Answers whatever the day brought up, the way a hurried player does: the free threat response,
    // then every result popup closed, top first.
    void dismiss_day_popups() {
        for (const char* response : {"ThreatPopup/HideButton", "ThreatPopup/DIYButton"}) {
            if (shown(response)) {
                press(response);
                press("ThreatPopup/ThreatCloseButton");
            }
        }
        for (const char* close :
             {"HorseRacePopup/ButtonCloseRace", "LotteryPopup/LotteryCloseButton", "AutoSellPopup/CloseAutosSellButton"})
            if (shown(close)) press(close);
    }
    // One travel through the popup's button (1 to 6), then the day's popups answered.
    void travel(int button = 1) {
        press("ButtonTravel");
        press("TravelButton" + std::to_string(button));
        dismiss_day_popups();
    }

    // Runs code as one event, with everything it queues, as input would.
    void event(const std::function<void()>& f) { game().tree().run_event(f); }
};

}  // namespace testing_support
