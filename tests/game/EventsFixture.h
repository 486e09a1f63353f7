#pragma once

// A seeded game on the city screen, for the inbox and its events. Content tweaks quieten the senders
// so that a test sees only the messages it asks for.

#include "GameFixture.h"
#include "game/events/HorseRacePopup.h"
#include "game/events/LotteryPopup.h"
#include "game/events/MessageHorseRacing.h"
#include "game/events/MessageLottery.h"
#include "game/events/SenderHorseRacing.h"
#include "game/events/ThreatHandler.h"
#include "game/inbox/MessagePanel.h"
#include "game/inbox/Sender.h"
#include "game/market/BaseCity.h"
#include "game/run/Global.h"

namespace testing_support {

// No scheduled senders and no race invitations unless a test wants them.
inline void quiet(game::Content& c) {
    c.inbox.senders.clear();
    c.inbox.race.auto_send = false;
}

class EventsFixture : public GameFixture {
protected:
    void begin(uint64_t seed, const std::function<void(game::Content&)>& tweak = quiet) {
        // Each seed a run of its own, not the last seed's run continued.
        driver.reset();
        if (!data_dir.empty()) std::filesystem::remove(data_dir / "run.json");
        start(seed, tweak);
        enter_city();
    }
    // Threats never roll, for tests about something else; `then` tweaks the rest.
    static std::function<void(game::Content&)> no_threats(std::function<void(game::Content&)> then = quiet) {
        return [then](game::Content& c) {
            then(c);
            c.inbox.security.attack_after = 1000;
        };
    }
    // Walks from whatever screen comes first to the city, as a player would.
    void enter_city() {
        for (int i = 0; i < 6 && !now_shown("BaseCity"); ++i) {
            if (now_shown("NoticePopup"))
                run({{"cmd", "press"}, {"path", "NoticePopup/CloseButton"}});
            else if (now_shown("Login"))
                run({{"cmd", "press"}, {"path", "ButtonSkipLogin"}});
            else if (now_shown("StartMenu"))
                run({{"cmd", "press"}, {"path", "StartRunButton"}});
        }
        ASSERT_TRUE(now_shown("BaseCity")) << "the city screen could not be reached";
        log();
    }
    bool now_shown(const std::string& path) {
        Json a = run({{"cmd", "tree"}, {"path", path}});
        return a.value("ok", false) && a["tree"].value("shown", false);
    }
    void travel() {
        press("ButtonTravel");
        press("TravelButton1");
    }

    game::BaseCity& city() { return *city_screen(); }
    game::ThreatHandler& threats() { return node<game::ThreatHandler>("BaseCity/ThreatPopup"); }
    game::MessagePanel& inbox() { return node<game::MessagePanel>("BaseCity/MessagePanel"); }
    // The inbox's messages in display order: their node names and bodies.
    std::vector<std::pair<std::string, std::string>> messages() {
        std::vector<std::pair<std::string, std::string>> out;
        const Json list = tree("MessagesVBox");
        for (const auto& m : list["children"]) {
            std::string body;
            for (const auto& c : m["children"])
                if (c["name"] == "MessageBody") body = c.value("text", std::string{});
            out.emplace_back(m["name"].get<std::string>(), body);
        }
        return out;
    }
    bool log_has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

}  // namespace testing_support
