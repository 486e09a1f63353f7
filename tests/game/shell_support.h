#pragma once

// Helpers for whole runs through the driver: start-up screens, the day's popups, the last day.

#include <fstream>
#include <string>

#include "GameFixture.h"
#include "engine/SceneTree.h"
#include "engine/ui/Popup.h"
#include "game/Game.h"

namespace testing_support {

class ShellFixture : public GameFixture {
protected:
    void SetUp() override { start_in_city = false; }

    // The saved sign-in file, as the account service would have left it.
    void write_auth_file() {
        if (data_dir.empty()) data_dir = fresh_dir("shell");
        std::ofstream(data_dir / "user.auth") << "{\"refreshToken\":\"saved\"}";
    }

    bool pressable(const std::string& path) {
        Json t = run({{"cmd", "tree"}, {"path", path}});
        return t.value("ok", false) && t["tree"].value("shown", false) && !t["tree"].value("disabled", false);
    }

    // Answers whatever the day opened (threat, lotto result, race result, auto-sell) the free way.
    void clear_day_popups() {
        const char* answers[] = {"HideButton",         "DIYButton",       "ThreatCloseButton",
                                 "LotteryCloseButton", "ButtonCloseRace", "CloseAutosSellButton"};
        for (int round = 0; round < 12 && game().tree().top_modal(); ++round) {
            for (const char* a : answers) {
                if (run({{"cmd", "press"}, {"path", a}}).value("ok", false)) break;
            }
        }
    }

    // Travels until Finish replaces Travel.
    void play_to_last_day() {
        for (int day = 0; day < 40; ++day) {
            clear_day_popups();
            if (shown("ButtonBar/ButtonFinish")) return;
            press("ButtonBar/ButtonTravel");
            press("TravelPopup/TravelGrid/TravelButton1");
        }
        FAIL() << "the last day never came";
    }

    std::string scene() {
        Json s = state();
        return s["current_scene"].is_string() ? s["current_scene"].get<std::string>() : std::string{};
    }
    std::string back_binding() {
        Json s = state();
        return (s["back_node"].is_string() ? s["back_node"].get<std::string>() : std::string{}) + "." +
               s["back_function"].get<std::string>();
    }
};

}  // namespace testing_support
