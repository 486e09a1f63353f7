#include "game/market/SharkPanel.h"

#include "game/Services.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

SharkPanel::SharkPanel(const CityTexts& texts) : Popup("SharkPanel"), _no_cash(texts.shark_no_cash) {
    add_to_group("money_ui");
    add<Label>("SharkTitle", texts.shark_title).set_variant("title");
    auto& cash_row = add<HBoxContainer>("SharkCashRow");
    cash_row.add<Label>("SharkCashCaption", texts.cash_caption);
    cash_amount = &cash_row.add<Label>("Shark_Cash_Ammount");
    auto& debt_row = add<HBoxContainer>("SharkDebtRow");
    debt_row.add<Label>("SharkDebtCaption", texts.debt_caption);
    debt_amount = &debt_row.add<Label>("Shark_Debt_Ammount");
    pay_row = &add<HBoxContainer>("PayRow");
    pay_loan = &pay_row->add<Button>("PayLoan", texts.shark_pay);
    loan_paid_message = &add<Label>("LoanPaidMessage", texts.shark_paid);
    loan_paid_message->hide();
    close_button = &add<Button>("SharkCloseButton", texts.shark_close);
    pay_loan->pressed.connect(*this, [this] { pay_pressed.emit(); });
    close_button->pressed.connect(*this, [this] { close_pressed.emit(); });
}

void SharkPanel::open(bool can_pay) {
    // The shark takes the whole debt or nothing: a dimmed button says that cash is what is missing.
    pay_loan->set_disabled(!can_pay, _no_cash);
    update_debt_ui();
    popup_centered();
}

// Both amounts redraw on every announcement, the day's interest included, so that the panel is right
// before it is opened.
void SharkPanel::update_money_ui() {
    cash_amount->set_number(services(*this).global.cash(), comma_sep);
    update_debt_ui();
}

void SharkPanel::update_debt_ui() { debt_amount->set_number(services(*this).global.debt(), comma_sep); }

void SharkPanel::show_post_message() {
    pay_row->hide();
    loan_paid_message->show();
}

void SharkPanel::reset_ui() {
    pay_row->show();
    loan_paid_message->hide();
}

}  // namespace game
