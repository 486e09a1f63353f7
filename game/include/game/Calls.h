#pragma once

// The operations broadcast to groups, one small interface each. A member that does not implement the
// interface is skipped by the broadcast.

namespace game {

// Groups "city" and "horse_message".
struct DayListener {
    virtual ~DayListener() = default;
    virtual void next_day() = 0;
};

// Group "money_ui": refresh the cash (and debt) shown.
struct MoneyUi {
    virtual ~MoneyUi() = default;
    virtual void update_money_ui() = 0;
};

// Group "message": an inbox message leaves the inbox.
struct InboxMessage {
    virtual ~InboxMessage() = default;
    virtual void delete_message() = 0;
};

// Group "inbox_schedule": a sender draws anew when its first message is due, as at start-up, so that a
// run every player must play alike (the daily challenge) inherits nothing from an earlier one.
struct InboxSchedule {
    virtual ~InboxSchedule() = default;
    virtual void restart_schedule() = 0;
};

// Group "lottery_message": an offer re-checks which tickets the cash still buys.
struct LotteryOffer {
    virtual ~LotteryOffer() = default;
    virtual void update_buttons() = 0;
};

// Something that can take the back action when it comes to the front.
struct Screen {
    virtual ~Screen() = default;
    virtual void connect_back_button() = 0;
};

// Group "profile_page": the profile page.
struct ProfilePage {
    virtual ~ProfilePage() = default;
    virtual void show_profile_page() = 0;
    virtual void update_profile_ui() = 0;
};

// Group "titlebar": the title bar shows the avatar of the profile.
struct TitleBarIcon {
    virtual ~TitleBarIcon() = default;
    virtual void update_profile_icon() = 0;
};

// Group "velqipedia": the guide page.
struct VelqipediaPage {
    virtual ~VelqipediaPage() = default;
    virtual void show_velqipedia_page() = 0;
    virtual void hide_velqipedia_page() = 0;
};

}  // namespace game
