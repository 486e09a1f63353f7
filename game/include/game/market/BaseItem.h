#pragma once

#include <cstdint>
#include <string>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/Content.h"
#include "game/run/RunSave.h"
#include "game/run/RunScreens.h"

namespace game {

class BaseCity;
class Global;
class PriceHistory;
class Services;

// One tradeable item of the market list: owns its price walk, shows name, price and holding in the
// item's colour, opens Buy and Sell (one row at a time), and runs the purchase panel.
class BaseItem : public MarketRow, public CityListener, public MoneyUi, public RunPart {
public:
    // Captions and the currency come from the content, which outlives every row.
    BaseItem(const ItemSettings& settings, const Content& content);
    std::string_view type_name() const override { return "BaseItem"; }

    // Settings, fixed by the item's content.
    const std::string item_name;
    const std::string item_name_bbc;
    const int64_t min_price, max_price, max_change_rate, min_change_rate;
    const double max_change_chance;
    const engine::Color item_color;
    const bool start_low;

    // Today's price and the units held are the run's (global's price list and ledger); the row shows them.
    int64_t current_price() const;
    int64_t quantity_owned() const;

    // Called by others.
    const std::string& row_item_name() const override { return item_name; }
    void next_day() override;
    void reset_item() override;
    void set_city(CityScreen& new_city) override;
    void close_buttons() override;
    void show_item() { show(); }
    void hide_item() override { hide(); }
    void update_ui() override;
    void update_money_ui() override;
    void sell_all();
    std::string get_inventory_info() const;
    int64_t get_inventory_value() const { return quantity_owned() * current_price(); }
    int64_t update_price(int64_t p);

    // The purchase record and today's change, kept with the run.
    platform::Json save_run() const override;
    bool load_run(const platform::Json& part, bool apply) override;

    void go_back_close_buttons();
    void can_buy_or_sell();
    void buy_confirm();
    void sell_confirm();

private:
    // Parts, by the names the screen gives them.
    engine::Panel* panel = nullptr;
    engine::Button* button = nullptr;
    engine::HBoxContainer* hbox_item_info = nullptr;
    engine::RichTextLabel* name_label = nullptr;
    engine::Label* currency_label = nullptr;
    engine::Label* change_label = nullptr;
    engine::Label* price_label = nullptr;
    engine::Label* colon_label = nullptr;
    engine::Label* quantity_label = nullptr;
    engine::HBoxContainer* hbox_buy_sell = nullptr;
    engine::Button* button_buy = nullptr;
    engine::Button* button_sell = nullptr;
    engine::Popup* purchase_panel = nullptr;
    engine::Label* purchase_warning = nullptr;  // "PurchaseWarning": why Confirm did nothing
    engine::Label* panel_item_name = nullptr;
    engine::Label* panel_action = nullptr;
    engine::Label* panel_quantity = nullptr;
    engine::Slider* quantity_slider = nullptr;
    engine::HBoxContainer* hbox_steppers = nullptr;  // −, + and Max beside the slider, for a thumb
    engine::Label* cash_after = nullptr;
    engine::Label* panel_cash = nullptr;
    engine::Label* panel_debt = nullptr;
    engine::HBoxContainer* hbox_purchased_message = nullptr;
    engine::Label* inventory_message = nullptr;
    engine::Control* hbox_spacer = nullptr;
    engine::Button* button_confirm = nullptr;
    engine::Button* button_close = nullptr;

protected:
    void _ready() override;

private:
    // The open panel's choice, and what the row's holding cost since it was last empty.
    int64_t transaction_quantity = 1;
    bool isBuying = false;
    int64_t money_spent = 0;
    int64_t num_purchased = 0;
    std::string buysell_message = " ";
    engine::NodeRef<BaseCity> city;

    // Empty when `quantity` can be bought (or sold) right now; else what stands in the way.
    std::string _why_not(bool buy, int64_t quantity) const;
    // The run outlives every row; rows read its ledger and prices on every redraw.
    Global* _global = nullptr;
    // Where the run keeps this item's price, looked up again only when its list changed shape.
    mutable const int64_t* _price = nullptr;
    mutable uint64_t _price_version = UINT64_MAX;
    Global& _run();
    const Global& _run() const;
    // The run's prices of this item, opened from the open row.
    engine::Button* _button_history = nullptr;
    PriceHistory* _price_history = nullptr;
    // Handlers of the screen's own controls.
    void _on_Button_button_up();
    void _on_ButtonHistory_pressed();
    void _on_ShowPopup_pressed(bool buy);
    void _on_QuantitySlider_value_changed(int64_t value);
    void _on_ButtonConfirm_pressed();
    void _on_ButtonClose_pressed();
    void _draw_starting_price();
    void _show_price();
    void _show_price(int64_t price);
    void _show_change(int64_t by);
    int64_t _change = 0;  // since yesterday, as the row shows it
    void _step(int64_t by);
    void _set_action_text(int64_t quantity);
    // What the action line is made from when read: held here so that the line's maker holds only the row.
    std::string _action_message;
    // The cash and debt last announced, for the purchase panel's amounts; due: not drawn yet.
    int64_t _money_cash = 0, _money_debt = 0;
    bool _money_due = false;
    void _draw_money();
    int64_t _action_quantity = 0, _action_total = 0;
    void _show_holding();
    const RowTexts* _row_texts;
    const RowTexts& _texts() const;
    void _show_purchase_record();
};

}  // namespace game
