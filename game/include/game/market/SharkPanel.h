#pragma once

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/Content.h"

namespace game {

// The loan shark's popup: cash, debt and the all-or-nothing payoff.
class SharkPanel : public engine::Popup, public MoneyUi {
public:
    explicit SharkPanel(const CityTexts& texts);
    std::string_view type_name() const override { return "SharkPanel"; }

    // Pops up with both amounts fresh; PayLoan is offered only when `can_pay`.
    void open(bool can_pay);
    void update_money_ui() override;
    void update_debt_ui();
    void show_post_message();
    void reset_ui();

    // PayLoan and SharkCloseButton were pressed; the city answers both.
    engine::Signal<> pay_pressed;
    engine::Signal<> close_pressed;

private:
    const std::string& _no_cash;  // why PayLoan is dimmed, from the content
    engine::Label* cash_amount = nullptr;  // "Shark_Cash_Ammount"
    engine::Label* debt_amount = nullptr;  // "Shark_Debt_Ammount"
    engine::HBoxContainer* pay_row = nullptr;
    engine::Button* pay_loan = nullptr;          // "PayLoan"
    engine::Label* loan_paid_message = nullptr;  // "LoanPaidMessage"
    engine::Button* close_button = nullptr;      // "SharkCloseButton"
};

}  // namespace game
