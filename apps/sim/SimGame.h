#pragma once

// One game played by a bot through the headless driver's command layer: presses and slides go through the
// same gate as the driver's commands (shown, enabled, not behind a popup), one event each. The bot reads
// the run as a player reads the screen, and never writes it.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Driver.h"
#include "RunLog.h"
#include "engine/NodeRef.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace sim {

// A market row as a player sees it: the row, the cover that opens it, and its purchase controls.
struct Row {
    std::string item;  // the item's name, as the run's ledger and prices know it
    engine::NodeRef<engine::Control> row, open, buy, sell, confirm;
    engine::NodeRef<engine::Slider> quantity;
};

class SimGame {
public:
    // data_dir: an empty directory the game may write to (games played one after another may share one).
    // record: every accepted input, as a run log's lines (nothing when empty).
    SimGame(uint64_t seed, game::Content content, const std::filesystem::path& data_dir,
            std::function<void(const platform::Json&)> record = {});

    const game::Global& run() { return _driver->game().global(); }
    headless::Driver& driver() { return *_driver; }

    // A control by the driver's path, looked up once per game.
    engine::Control* control(const std::string& path);
    // The same for a path the bot spells as a literal: found by the literal's address, without a string.
    engine::Control* control(const char* path);
    bool usable(const std::string& path);
    bool usable(const char* path) { return usable(control(path)); }
    static bool usable(engine::Control* c) { return c && c->accepts_input(); }

    bool press(engine::Control* c);
    bool press(const std::string& path) { return press(control(path)); }
    bool press(const char* path) { return press(control(path)); }
    bool slide(engine::Slider* s, int64_t value);
    bool back();
    // Why the last refused command was refused.
    const std::string& last_error() const { return _last_error; }

    // The rows in market order; rows the player cannot see now are skipped by the helpers below.
    const std::vector<Row>& rows();
    bool row_shown(const Row& r) const;
    // Today's price as the row shows it (the run's price of its item).
    int64_t price(const Row& r);
    // Buys or sells up to `units` at today's price; the units moved.
    int64_t buy(const Row& r, int64_t units);
    int64_t sell(const Row& r, int64_t units);
    bool pay_shark();
    // The controls of the inbox's offers now in it.
    std::vector<engine::Control*> group_controls(const char* group, const char* path);

private:
    std::unique_ptr<headless::Driver> _driver;
    std::unordered_map<std::string, engine::NodeRef<engine::Control>> _controls;
    std::unordered_map<const char*, engine::NodeRef<engine::Control>> _literal_controls;
    std::vector<Row> _rows;
    std::string _last_error;
    bool _answer(const platform::Json& answer);
    bool _verdict(std::string error);
    void _close_auto_sale();
    platform::Json _no_args = platform::Json::object();
};

}  // namespace sim
