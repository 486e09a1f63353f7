#include "game/shell/DailyPanel.h"

#include "game/Services.h"
#include "game/accounts/Boards.h"
#include "game/accounts/DailyChallenge.h"
#include "game/content/Fill.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

namespace {
std::string money(int64_t n) { return n < 0 ? "-$" + comma_sep(-n) : "$" + comma_sep(n); }
}  // namespace

DailyPanel::DailyPanel(const ShellTexts& texts) : VBoxContainer("DailyPanel"), _texts(texts) {
    _daily_button = &add<Button>("DailyButton", texts.daily_button);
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
    _streak->set_text(streak == 1 ? _texts.daily_streak_one : fill(_texts.daily_streak, {{"days", std::to_string(streak)}}));
    _streak->set_visible(streak > 0);
    _daily_button->set_text(daily.played_today() ? _texts.daily_played : _texts.daily_button);
    _status->set_text(daily.post_message());
    _status->set_visible(!daily.post_message().empty());

    const DailyBoard& board = daily.board();
    if (!daily.board_loaded()) {
        _rank->set_text(daily.board_error());
    } else if (board.rank) {
        _rank->set_text(fill(_texts.daily_rank, {{"rank", std::to_string(*board.rank)}, {"players", std::to_string(board.players)}}));
    } else {
        _rank->set_text(board.players == 0 ? _texts.daily_nobody : _texts.daily_not_on_board);
    }
    // One label per place, made once and reused: the board redraws after every post.
    const size_t shown = std::min(board.top.size(), BOARD_TOP);
    const auto& rows = _top->children();
    for (size_t i = rows.size(); i < shown; ++i) _top->add<Label>("DailyPlace" + std::to_string(i + 1), "");
    for (size_t i = 0; i < _top->children().size(); ++i) {
        auto* label = dynamic_cast<Label*>(_top->children()[i].get());
        if (!label) continue;
        if (i < shown) {
            const DailyEntry& e = board.top[i];
            label->set_text(fill(_texts.daily_place, {{"rank", std::to_string(e.rank)}, {"name", e.player_name}, {"score", money(e.score)}}));
        }
        label->set_visible(i < shown);
    }
}

}  // namespace game
