#pragma once

#include <string>

#include "engine/ui/Control.h"
#include "game/Calls.h"

namespace game {

// The screens as the run rules know them. The run sits below every screen, so it calls them through
// these bases and never through their own headers; each screen keeps its controls to itself.

// A market row: the run reprices, resets, hides and closes rows, and asks one to redraw.
class MarketRow : public engine::Control {
public:
    using Control::Control;
    virtual const std::string& row_item_name() const = 0;
    virtual void next_day() = 0;
    virtual void reset_item() = 0;
    virtual void hide_item() = 0;
    virtual void close_buttons() = 0;
    virtual void update_ui() = 0;
};

class CityScreen;

// Group "item": rows learn which city screen they belong to.
struct CityListener {
    virtual ~CityListener() = default;
    virtual void set_city(CityScreen& city) = 0;
};

// The district panel: it re-examines the item level after every trade.
class District : public engine::Control {
public:
    using Control::Control;
    virtual void check_level() = 0;
};

// The city screen: the run's reset and receipts, and the button bar that popups above it lock.
class CityScreen : public engine::Control, public Screen {
public:
    using Control::Control;
    // The screen's own part of a reset, run after the run's state is back at its start.
    virtual void reset_for_new_run() = 0;
    virtual void enable_button_bar() = 0;
    virtual void disable_button_bar() = 0;
    // Receipts go to the inbox at once, uncounted.
    virtual void send_lottery_message(const std::string& title, const std::string& body) = 0;
    virtual void send_horse_racing_message(const std::string& title, const std::string& body) = 0;
};

}  // namespace game
