#pragma once

#include "engine/Ui.h"
#include "game/content/InboxContent.h"
#include "game/run/LotteryTicket.h"
#include "game/Calls.h"
#include "game/inbox/BaseMessage.h"

namespace game {

// A lotto offer: one ticket in one of three sizes, priced by the tier fixed when the offer arrived.
class MessageLottery : public BaseMessage, public LotteryOffer {
public:

    MessageLottery(const InboxTexts& texts, const LottoContent& lotto);
    std::string_view type_name() const override { return "MessageLottery"; }

    // The tier is the run's when the offer arrives; the buttons are judged by the cash then.
    void arrive(Services& svc) override;
    // Enables each buy button the cash covers; reached by the broadcast to "lottery_message".
    // On the last day every button is off and the reason is shown.
    void update_buttons() override;
    void hide_buttons();

    // The tier the offer was made at, and whether its one ticket is spent.
    platform::Json save_message() const override;
    bool load_message(const platform::Json& state, bool apply) override;

protected:
    void _build_controls() override;

private:
    const InboxTexts& _texts;
    const LottoContent& _lotto;  // both the content's, which outlives every message
    LotteryTicket ticket;
    int ticket_tier = 0;
    bool _spent = false;
    bool _last_day = false;               // judged on the last day: nothing is sold
    bool _short[LottoContent::TICKET_SIZES] = {};  // the cash judged did not cover that size
    engine::HBoxContainer* _buttons = nullptr;    // "LottoButtons"
    engine::Button* button_small = nullptr;       // "ButtonSmall"
    engine::Button* button_medium = nullptr;      // "ButtonMedium"
    engine::Button* button_large = nullptr;       // "ButtonLarge"
    engine::Button* button_show_popup = nullptr;  // "ButtonShowPopup"
    engine::Popup* lotto_popup = nullptr;         // "LottoPopup", the delete confirmation
    engine::Label* closed_reason = nullptr;       // "LottoClosedReason": why the buttons are off today

    void _judge(const Services& svc);
    // The controls, once built, show the offer as it stands.
    void _draw_captions();
    void _draw_buttons();
    // Handlers of the screen's own controls.
    void _on_ButtonSmall_pressed() { _buy(1); }
    void _on_ButtonMedium_pressed() { _buy(2); }
    void _on_ButtonLarge_pressed() { _buy(3); }
    void _on_ButtonShowPopup_pressed();
    void _on_BtnCloseLottoPopup_pressed();
    void _on_BtnDeleteLottoMessage_pressed();
    void _buy(int size);
};

}  // namespace game
