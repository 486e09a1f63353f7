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
    _board_popup = &add<Popup>("DailyBoardPopup");
    _board_popup->set_variant("sheet");
    _board_popup->add<Label>("DailyBoardTitle", texts.daily_board_title).set_variant("title");
    _board_you = &_board_popup->add<Label>("DailyBoardYou", "");
    _board_places = &_board_popup->add<VBoxContainer>("DailyBoardPlaces");
    _board_popup->add<Label>("DailyBoardNext", texts.daily_board_next);
    auto& buttons = _board_popup->add<HBoxContainer>("DailyBoardButtons");
    buttons.add<Button>("DailyBoardClose", texts.daily_board_close).pressed.connect(*this, [this] { _close_board(); });
    _daily_button->pressed.connect(*this, [this] { _on_DailyButton_pressed(); });
}

void DailyPanel::_on_DailyButton_pressed() {
    const DailyChallenge& daily = services(*this).daily;
    // Starting over would throw away the run under way, and a second run of a posted day could not be
    // posted: the player gets the run, or the day's board with their entry.
    if (daily.active()) return continue_daily.emit();
    if (daily.posted_today()) return _open_board();
    start_daily.emit();
}

void DailyPanel::_open_board() {
    redraw();
    auto& front = services(*this).front;
    _back_before_board = front.back_binding();
    front.connect_back_button(*this, "_close_board", [this] { _close_board(); });
    _board_popup->popup_centered();
}

void DailyPanel::_close_board() {
    _board_popup->hide();
    services(*this).front.hand_back_action(_back_before_board);
}

void DailyPanel::_ready() {
    auto& daily = services(*this).daily;
    daily.changed.connect(*this, [this] { redraw(); });
    // A loaded board may add places: drawn at once. Otherwise the texts (which read the streak file)
    // wait until the panel is seen, once the screens have settled, or the tree is read.
    if (daily.board_loaded()) return redraw();
    _draw_pending = true;
    tree()->add_lazy_part(*this, [this] {
        if (_draw_pending) redraw();
    });
    tree()->call_deferred(*this, [this] { draw_if_shown(); });
}

void DailyPanel::draw_if_shown() {
    if (_draw_pending && is_visible_in_tree()) redraw();
}

void DailyPanel::_visibility_changed() { draw_if_shown(); }

void DailyPanel::redraw() {
    _draw_pending = false;
    const DailyChallenge& daily = services(*this).daily;
    const int streak = daily.streak();
    _streak->set_text(streak == 1 ? _texts.daily_streak_one : fill(_texts.daily_streak, {{"days", std::to_string(streak)}}));
    _streak->set_visible(streak > 0);
    _daily_button->set_text(daily.played_today() ? _texts.daily_played : _texts.daily_button);
    // A guest learns before the thirty days, not after them, that the run will not reach the board.
    const std::string status = !daily.post_message().empty() ? daily.post_message() : daily.can_post() ? std::string() : _texts.daily_sign_in;
    _status->set_text(status);
    _status->set_visible(!status.empty());

    const DailyBoard& board = daily.board();
    if (!daily.board_loaded()) {
        _rank->set_text(daily.board_error());
    } else if (const auto rank = daily.own_rank()) {
        _rank->set_text(fill(_texts.daily_rank, {{"rank", std::to_string(*rank)}, {"players", std::to_string(board.players)}}));
    } else {
        _rank->set_text(board.players == 0 ? _texts.daily_nobody : _texts.daily_not_on_board);
    }
    _fill_places(*_top, "DailyPlace");
    _fill_places(*_board_places, "BoardPlace");
    if (daily.own_rank() && board.score)
        _board_you->set_text(fill(_texts.daily_board_you, {{"score", money(*board.score)}, {"rank", std::to_string(*board.rank)}, {"players", std::to_string(board.players)}}));
    else
        _board_you->set_text(_texts.daily_posted);  // the post was taken; the board has not come yet
}

void DailyPanel::_fill_places(VBoxContainer& list, std::string_view name) const {
    const DailyChallenge& daily = services(*this).daily;
    const DailyBoard& board = daily.board();
    const std::optional<int64_t> own_rank = daily.own_rank();
    const size_t shown = std::min(board.top.size(), BOARD_TOP);
    for (size_t i = list.children().size(); i < shown; ++i) list.add<Label>(std::string(name) + std::to_string(i + 1), "");
    for (size_t i = 0; i < list.children().size(); ++i) {
        auto* label = dynamic_cast<Label*>(list.children()[i].get());
        if (!label) continue;
        if (i < shown) {
            const DailyEntry& e = board.top[i];
            // The player's own place says so in words, not by its look alone.
            const bool own = own_rank == e.rank;
            label->set_text(fill(own ? _texts.daily_place_own : _texts.daily_place,
                                 {{"rank", std::to_string(e.rank)}, {"name", e.player_name}, {"score", money(e.score)}}));
            label->set_variant(own ? "own" : "");
        }
        label->set_visible(i < shown);
    }
}

}  // namespace game
