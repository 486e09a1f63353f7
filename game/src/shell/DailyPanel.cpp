#include "game/shell/DailyPanel.h"

#include "game/Services.h"
#include "game/accounts/DailyChallenge.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

namespace {
std::string money(int64_t n) { return n < 0 ? "-$" + comma_sep(-n) : "$" + comma_sep(n); }
}  // namespace

DailyPanel::DailyPanel() : VBoxContainer("DailyPanel") {
    _daily_button = &add<Button>("DailyButton", DAILY);
    _streak = &add<Label>("DailyStreak", "");
    _streak->set_variant("badge");
    _streak->hide();
    _status = &add<Label>("DailyStatus", "");
    _status->hide();
    _rank = &add<Label>("DailyRank", "");
    _top = &add<VBoxContainer>("DailyTop");
    _daily_button->pressed.connect(*this, [this] { _on_DailyButton_pressed(); });
}

void DailyPanel::_ready() {
    auto& daily = services(*this).daily;
    daily.changed.connect(*this, [this] { redraw(); });
    redraw();
}

void DailyPanel::redraw() {
    const DailyChallenge& daily = services(*this).daily;
    const int streak = daily.streak();
    _streak->set_text(streak == 1 ? "1-day streak" : std::to_string(streak) + "-day streak");
    _streak->set_visible(streak > 0);
    _daily_button->set_text(daily.played_today() ? std::string(DAILY) + " ✓" : DAILY);
    _status->set_text(daily.post_message());
    _status->set_visible(!daily.post_message().empty());

    const DailyBoard& board = daily.board();
    if (!daily.board_loaded()) {
        _rank->set_text(daily.board_error());
    } else if (board.rank) {
        _rank->set_text("Your rank today: " + std::to_string(*board.rank) + " of " + std::to_string(board.players));
    } else {
        _rank->set_text(board.players == 0 ? "Nobody has posted today’s run yet." : "You are not on today’s board yet.");
    }
    // One label per place, made once and reused: the board redraws after every post.
    const size_t shown = std::min(board.top.size(), TOP);
    const auto& rows = _top->children();
    for (size_t i = rows.size(); i < shown; ++i) _top->add<Label>("DailyPlace" + std::to_string(i + 1), "");
    for (size_t i = 0; i < _top->children().size(); ++i) {
        auto* label = dynamic_cast<Label*>(_top->children()[i].get());
        if (!label) continue;
        if (i < shown) {
            const DailyEntry& e = board.top[i];
            label->set_text(std::to_string(e.rank) + ". " + e.player_name + "  " + money(e.score));
        }
        label->set_visible(i < shown);
    }
}

}  // namespace game
