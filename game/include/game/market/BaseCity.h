#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/Content.h"

namespace game {

class BaseDistrict;
class HorseRacePopup;
class LotteryPopup;
class MessagePanel;
class SenderItems;
class SharkPanel;
class CityAds;
class ThreatHandler;

// The list of city names the travel buttons draw from; read only.
class CityNames : public engine::Node {
public:
    explicit CityNames(std::vector<std::string> names) : Node("CityNames"), city_names(std::move(names)) {}
    std::string_view type_name() const override { return "CityNames"; }
    const std::vector<std::string> city_names;
};

// The screen a run is played on, and the controller of the run's day.
class BaseCity : public engine::Control, public DayListener, public MoneyUi, public Screen {
public:
    explicit BaseCity(const Content& content);
    std::string_view type_name() const override { return "BaseCity"; }

    int new_messages = 0;
    int64_t debt_paid_off = 0;

    // Parts, by the names other parts of the game use.
    engine::Button* menu_button = nullptr;
    engine::Button* shark_button = nullptr;
    engine::Button* message_button = nullptr;
    engine::Button* travel_button = nullptr;
    engine::Button* finish_button = nullptr;
    SharkPanel* shark_panel = nullptr;
    MessagePanel* message_panel = nullptr;
    ThreatHandler* threat_popup = nullptr;
    LotteryPopup* lottery_popup = nullptr;
    HorseRacePopup* horse_race_popup = nullptr;
    engine::Popup* travel_popup = nullptr;
    engine::GridContainer* travel_grid = nullptr;
    engine::Label* message_notification = nullptr;
    engine::Label* label_current_day = nullptr;
    engine::Label* label_total_days = nullptr;
    engine::Label* label_cash = nullptr;
    engine::Label* label_debt = nullptr;
    engine::Label* label_player_name = nullptr;
    engine::Popup* auto_sell_popup = nullptr;
    // The cash-out summary and the end popup (BaseCityCashOut.cpp).
    engine::Popup* cash_out_popup = nullptr;
    engine::Label* label_cash_out_message = nullptr;
    engine::Panel* fade_panel = nullptr;
    engine::Popup* end_popup = nullptr;
    engine::Label* label_end_title = nullptr;
    engine::Label* label_end_message = nullptr;
    engine::VBoxContainer* vbox_end_run = nullptr;
    engine::VBoxContainer* vbox_post_game = nullptr;
    engine::LineEdit* line_edit_run_name = nullptr;
    engine::Label* support_message = nullptr;
    engine::Button* video_ad_button = nullptr;
    engine::Label* auto_sell_message = nullptr;
    BaseDistrict* district = nullptr;
    CityNames* city_names = nullptr;
    CityAds* ads = nullptr;  // the interstitial offered at the end of a run
    SenderItems* sender_items() const { return _sender_items; }

    // Label refreshers.
    void update_money_ui() override;
    void update_cash_ui(int64_t amount);
    void update_debt_ui(int64_t amount);
    void update_day_ui(int day);

    // Run flow.
    void next_day() override;
    void reset_travel_locations();
    void enable_button_bar();
    void disable_button_bar();
    void load_player_name();
    void show_auto_sell_popup(const std::string& message);
    // Receipts go to the inbox at once, uncounted.
    void send_lottery_message(const std::string& title, const std::string& body);
    void send_horse_racing_message(const std::string& title, const std::string& body);

    // Back action.
    void connect_back_button() override;
    void connect_close_button(const std::string& handler);
    void _go_back() { _on_ButtonMenu_pressed(); }

    // Handlers.
    void _on_ButtonTravel_pressed();
    void _on_ButtonClose_pressed();
    void _on_Travel_pressed(size_t index);
    void _on_ButtonShark_pressed();
    void pay_shark();
    void _on_SharkCloseButton_pressed();
    void _on_ButtonMessage_pressed();
    void _on_MessagesCloseButton_pressed();
    void _on_ButtonMenu_pressed();
    void _on_CloseAutosSellButton_pressed();
    void _update_message_notification();
    void _on_ButtonCashOut_pressed();
    void _on_CashOutCancel_pressed();
    void _on_ButtonFinish_pressed();
    void _on_LineEditRunName_text_changed(const std::string& text);
    void _on_LineEditRunName_text_entered(const std::string& text);
    void _on_ButtonEndRun_pressed();
    void _on_ButtonReplay_pressed();
    void _on_ExitRun_pressed();
    void _on_ExitRun_to_feedback();
    void _on_VideoAd_pressed();

    // Events for the root screen.
    engine::Signal<> show_menu;
    engine::Signal<> exit_to_menu;
    engine::Signal<> show_feedback;

protected:
    void _ready() override;

private:
    std::vector<engine::Button*> _bar() const;
    void _build_cash_out(const Content& content);
    void _leave_run();
    // The interstitial: the ad component fills these in (BaseCityCashOut.cpp).
    void _load_interstitial();
    bool _is_interstitial_loaded();
    bool _show_interstitial();  // false when there was none to show
    // The inbox's senders and the event popups (BaseCityEvents.cpp).
    void _build_events(const Content& content);
    // The day's events after the delivery: race countdowns, threat roll, lotto and race settlement.
    void _run_day_events();
    SenderItems* _sender_items = nullptr;
};

}  // namespace game
