#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/Content.h"
#include "game/run/RunSave.h"
#include "game/run/RunScreens.h"

namespace game {

class BaseDistrict;
class CashOut;
class CityAds;
class CityEvents;
class MessagePanel;
class SenderItems;
class SharkPanel;

// The list of city names the travel buttons draw from; read only.
class CityNames : public engine::Node {
public:
    explicit CityNames(std::vector<std::string> names) : Node("CityNames"), city_names(std::move(names)) {}
    std::string_view type_name() const override { return "CityNames"; }
    const std::vector<std::string> city_names;
};

// The screen a run is played on, and the controller of the run's day. Its events (the inbox's
// senders and the threat, lotto and race popups), its cash-out and its ad component are parts of
// their own that it owns.
class BaseCity : public CityScreen, public DayListener, public MoneyUi, public RunPart {
public:
    explicit BaseCity(const Content& content);
    ~BaseCity() override;
    std::string_view type_name() const override { return "BaseCity"; }

    // Messages delivered since the inbox was last opened; the debt paid off in this run.
    int new_messages() const { return _new_messages; }
    int64_t debt_paid_off() const { return _debt_paid_off; }

    SenderItems* sender_items() const { return _sender_items; }
    CashOut& cash_out() { return *_cash_out; }

    // Label refreshers.
    void update_money_ui() override;
    void update_cash_ui(int64_t amount);
    void update_debt_ui(int64_t amount);
    void update_day_ui(int day);

    // Run flow.
    void next_day() override;
    void reset_for_new_run() override;
    void reset_travel_locations();
    // Travel on the bar again instead of Finish.
    void offer_travel();
    void enable_button_bar() override;
    void disable_button_bar() override;
    void load_player_name();
    void show_auto_sell_popup(const std::string& message);
    void send_lottery_message(const std::string& title, const std::string& body) override;
    void send_horse_racing_message(const std::string& title, const std::string& body) override;
    // The inbox forgets its messages and the badge goes back to none.
    void clear_inbox();

    // Today's travel choices, the district's name, the unread count and the paid-off loan, kept with the run.
    platform::Json save_run() const override;
    bool load_run(const platform::Json& part, bool apply) override;

    // Back action.
    void connect_back_button() override;

    void pay_shark();

    // Events for the root screen.
    engine::Signal<> show_menu;
    engine::Signal<> exit_to_menu;
    engine::Signal<> show_feedback;

protected:
    void _ready() override;

private:
    void _go_back() { _on_ButtonMenu_pressed(); }
    void _update_message_notification();

    int _new_messages = 0;
    int64_t _debt_paid_off = 0;
    std::string _welcome;  // the district's title when a run starts
    // The screen's own controls and parts: other units reach them through the tree, by path.
    engine::Button* menu_button = nullptr;
    engine::Button* shark_button = nullptr;
    engine::Button* message_button = nullptr;
    engine::Button* travel_button = nullptr;
    engine::Button* finish_button = nullptr;
    SharkPanel* shark_panel = nullptr;
    MessagePanel* message_panel = nullptr;
    engine::Popup* travel_popup = nullptr;
    engine::GridContainer* travel_grid = nullptr;
    engine::Label* message_notification = nullptr;
    engine::Label* label_current_day = nullptr;
    engine::Label* label_total_days = nullptr;
    engine::Label* label_cash = nullptr;
    engine::Label* label_debt = nullptr;
    engine::Label* label_player_name = nullptr;
    engine::Popup* auto_sell_popup = nullptr;
    engine::Label* auto_sell_message = nullptr;
    BaseDistrict* district = nullptr;
    CityNames* city_names = nullptr;
    CityAds* ads = nullptr;  // the interstitial offered at the end of a run
    // Binds the back action to one of the city's own close handlers; the name is what the driver shows.
    void _bind_back(void (BaseCity::*handler)(), const char* name);
    // Handlers of the screen's own controls.
    void _on_ButtonTravel_pressed();
    void _on_ButtonClose_pressed();
    void _on_Travel_pressed(size_t index);
    void _on_ButtonShark_pressed();
    void _on_SharkCloseButton_pressed();
    void _on_ButtonMessage_pressed();
    void _on_MessagesCloseButton_pressed();
    void _on_ButtonMenu_pressed();
    void _on_CloseAutosSellButton_pressed();
    std::array<engine::Button*, 5> _bar() const;
    std::vector<uint32_t> _names_left;  // reset_travel_locations' draw, kept to spare an allocation a day
    SenderItems* _sender_items = nullptr;
    std::unique_ptr<CityEvents> _events;
    std::unique_ptr<CashOut> _cash_out;
};

}  // namespace game
