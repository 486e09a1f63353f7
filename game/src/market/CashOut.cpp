// The city screen's end of a run: the asset summary, the finish with its score, the end popup and
// the ways out of it.
#include "game/market/CashOut.h"

#include "game/market/RunChart.h"

#include "game/Services.h"
#include "game/accounts/AccountCalls.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/PlayerData.h"
#include "game/content/Fill.h"
#include "game/ads/CityAds.h"
#include "game/inbox/MessagePanel.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

namespace {

// The sign comes off the formatted text rather than by negating v, which would overflow for the
// smallest int64_t.
std::string comma_sep_magnitude(int64_t v) {
    std::string text = comma_sep(v);
    if (!text.empty() && text[0] == '-') text.erase(0, 1);
    return text;
}

// An amount of the summary and the end popup: negative ones read "-$38,179".
std::string signed_dollars(int64_t v) { return v < 0 ? "-$" + comma_sep_magnitude(v) : "$" + comma_sep(v); }

}  // namespace

// Builds the fade panel and both popups as children of the city and wires their buttons. The
// handlers capture this while the connections are tied to the city, so this object has to live for
// as long as those buttons can be pressed.
CashOut::CashOut(BaseCity& city, Button& finish, BaseDistrict& district, CityAds& ads, const ShellTexts& t)
    : _city(city), _district(district), _ads(ads), _texts(t) {
    finish.pressed.connect(city, [this] { _on_ButtonCashOut_pressed(); });
    fade_panel = &city.add<Panel>("FadePanel");
    fade_panel->set_variant("fade");

    cash_out_popup = &city.add<Popup>("CashOutPopup");
    cash_out_popup->add<Label>("CashOutTitle", t.cash_out_title).set_variant("title");
    label_cash_out_message = &cash_out_popup->add<Label>("LabelCashOutMessage");
    auto& answers = cash_out_popup->add<HBoxContainer>("CashOutButtons");
    auto& confirm = answers.add<Button>("CashOutConfirm", t.cash_out_confirm);
    auto& cancel = answers.add<Button>("CashOutCancel", t.cash_out_cancel);

    end_popup = &city.add<Popup>("EndGamePopup");
    label_end_title = &end_popup->add<Label>("LabelEndTitle");
    label_end_title->set_variant("title");
    label_end_message = &end_popup->add<Label>("LabelEndMessage");
    run_chart = &end_popup->add<TextureRect>("RunChart");
    run_chart->set_variant("run_chart");
    // The end popup has two stages that swap places: this box asks for the runner's name, and the
    // post-game box offers replay and the exits once the run is filed.
    vbox_end_run = &end_popup->add<VBoxContainer>("VBoxEndRun");
    line_edit_run_name = &vbox_end_run->add<LineEdit>("LineEditRunName");
    line_edit_run_name->set_placeholder(t.end_run_name);
    line_edit_run_name->set_max_length(static_cast<int>(MAX_NAME_LENGTH));
    auto& end_run = vbox_end_run->add<Button>("ButtonEndRun", t.end_end_run);
    support_message = &end_popup->add<Label>("SupportVelquor");
    video_ad_button = &end_popup->add<Button>("VideoAd", t.end_video_ad);
    vbox_post_game = &end_popup->add<VBoxContainer>("VBoxPostGame");
    auto& replay = vbox_post_game->add<Button>("ButtonReplay", t.end_replay);
    auto& exit = vbox_post_game->add<Button>("ExitRun", t.end_exit);
    auto& feedback = vbox_post_game->add<Button>("ExitRunFeedback", t.end_feedback);

    confirm.pressed.connect(city, [this] { _on_ButtonFinish_pressed(); });
    cancel.pressed.connect(city, [this] { _on_CashOutCancel_pressed(); });
    line_edit_run_name->text_changed.connect(city, [this](std::string s) { _on_LineEditRunName_text_changed(s); });
    line_edit_run_name->text_entered.connect(city, [this](std::string s) { _on_LineEditRunName_text_entered(s); });
    end_run.pressed.connect(city, [this] { _on_ButtonEndRun_pressed(); });
    replay.pressed.connect(city, [this] { _on_ButtonReplay_pressed(); });
    exit.pressed.connect(city, [this] { _on_ExitRun_pressed(); });
    feedback.pressed.connect(city, [this] { _on_ExitRun_to_feedback(); });
    video_ad_button->pressed.connect(city, [this] { _on_VideoAd_pressed(); });
}

void CashOut::ready() { fade_panel->hide(); }

// Opens the summary without finishing anything: the run ends only if the player confirms. The
// button bar stays disabled until either the cancel or the confirm handler enables it again.
void CashOut::_on_ButtonCashOut_pressed() {
    auto& s = services(_city);
    Global& g = s.global;
    g.set_runner_name(s.profile.record().player_name);
    _city.disable_button_bar();
    // The previous run left the end popup in its post-game stage, so it is put back to the name
    // stage here.
    vbox_post_game->hide();
    vbox_end_run->show();
    std::string text = fill(_texts.cash_out_assets, {{"cash", comma_sep(g.cash())}});
    // The item rows write their own part of the summary; a group member that is not a BaseItem is
    // skipped.
    for (Node* n : _city.tree()->members("item"))
        if (auto* row = dynamic_cast<BaseItem*>(n)) text += row->get_inventory_info();
    // Assets before debt. With stock worth 12,000, cash of 3,000 and a debt of 20,000, gross is
    // 15,000 and the total below is -5,000, shown as "-$5,000".
    const int64_t gross = g.stock_value() + g.cash();
    if (g.cash() > 0) text += fill(_texts.cash_out_debt_remaining, {{"debt", comma_sep(g.debt())}});
    const int64_t total = gross - g.debt();
    text += fill(_texts.cash_out_total, {{"total", signed_dollars(total)}});
    label_cash_out_message->set_text(text);
    // Runs each time the summary opens, whether or not the player then confirms, and receives the
    // amount before debt is taken off.
    g.record_cash_out(gross);
    fade_panel->show();
    cash_out_popup->popup_centered();
}

// Puts the popups and the chart away without resetting the game or saving the leaderboard, unlike
// _leave_run().
void CashOut::close() {
    cash_out_popup->hide();
    end_popup->hide();
    run_chart->set_texture("");
    fade_panel->hide();
}

void CashOut::_on_CashOutCancel_pressed() {
    _city.enable_button_bar();
    fade_panel->hide();
    cash_out_popup->hide();
}

// Ends the run for good and fills the end popup. With a loaded profile it goes straight on to the
// post-game stage; otherwise it waits for the player to enter a name and press End Run.
void CashOut::_on_ButtonFinish_pressed() {
    auto& s = services(_city);
    Global& g = s.global;
    // Requested first, to give the ad a chance to be ready when the popup asks for it further
    // down.
    _ads.load_interstitial();
    _city.enable_button_bar();
    cash_out_popup->hide();
    // From here the back button leaves the finished run; a replay hands it back to the city.
    s.front.connect_back_button(_city, "_on_ExitRun_pressed", [this] { _on_ExitRun_pressed(); });
    // Comes before final_score() and record_finish(), so whatever the district still settles is
    // counted in both.
    _district.finish_run();
    const int64_t gross = g.final_score();
    const int64_t score = g.record_finish();
    s.console.print("You finished with $" + std::to_string(score));
    _city.clear_inbox();
    if (!s.profile.profile_loaded()) line_edit_run_name->set_text(s.profile.record().player_name);
    // The ad is offered only where one can be shown: no service, no button and no plea.
    const bool ad = _ads.is_interstitial_loaded();
    video_ad_button->set_visible(ad);
    support_message->set_visible(ad);
    support_message->set_text(_texts.end_support);
    // Breaking even counts as won: a gross of 20,000 against a debt of 20,000 takes this branch.
    if (gross >= g.debt()) {
        label_end_title->set_text(_texts.end_won_title);
        label_end_message->set_text(fill(_texts.end_won, {{"score", comma_sep(score)}}));
    } else {
        label_end_title->set_text(_texts.end_lost_title);
        label_end_message->set_text(fill(_texts.end_lost, {{"amount", signed_dollars(score)}}));
    }
    // The texts are the content's, which outlives the screens.
    run_chart->set_texture_source([days = chart_days(g), total = g.total_days(), &texts = _texts] {
        // Works on the day records and the day total copied at capture, not on Global, so a later
        // reset_game() cannot change the picture.
        return svg_data_url(run_chart_svg(days, total, texts));
    });
    end_popup->popup_centered();
    // The runner's name was already taken from the profile when the summary opened, so the name
    // stage is skipped and the run filed at once. The popup must be filled by then, as this call
    // moves it to its second stage.
    if (s.profile.profile_loaded()) _on_ButtonEndRun_pressed();
    s.connection.stop_check();
}

// Stored on every edit, so End Run uses the typed name even if Enter was never pressed.
void CashOut::_on_LineEditRunName_text_changed(const std::string& text) { services(_city).global.set_runner_name(text); }

// Enter stores the name but does not end the run; that still takes the button.
void CashOut::_on_LineEditRunName_text_entered(const std::string& text) { services(_city).global.set_runner_name(text); }

// Files the finished run and moves the popup to its post-game stage. It is reached from the button
// or directly from _on_ButtonFinish_pressed().
void CashOut::_on_ButtonEndRun_pressed() {
    auto& s = services(_city);
    Global& g = s.global;
    // Asked again because an ad that was still loading when the popup opened may be ready by now.
    const bool ad = _ads.is_interstitial_loaded();
    support_message->set_visible(ad);
    video_ad_button->set_visible(ad);
    // A final score of zero or less gets no leaderboard row, though count_finished_run() below
    // still receives it.
    if (g.final_score() > 0) {
        // Called at once, not queued: the row is in the score file before this handler returns, so a
        // page closed right after End Run keeps it.
        for (Node* n : _city.tree()->members("leaderboard"))
            if (auto* board = dynamic_cast<RunRecorder*>(n)) board->add_run(g.final_score());
    }
    end_popup->popup_centered();
    vbox_post_game->show();
    // Hiding this box takes End Run away with it, so a second press cannot add the same run twice.
    vbox_end_run->hide();
    s.profile.count_finished_run(g.final_score());
}

void CashOut::_on_ButtonReplay_pressed() {
    auto& s = services(_city);
    if (!s.profile.get_player_UID().empty()) _city.load_player_name();
    fade_panel->hide();
    end_popup->hide();
    run_chart->set_texture("");
    s.global.reset_game();
    _city.offer_travel();
    s.profile.save_leaderboard();
    _ads.load_interstitial();
    // Undoes the finish handler's binding, under which the back button would leave the new run
    // through _on_ExitRun_pressed().
    _city.connect_back_button();
}

// The clean-up shared by both exits. They emit their signal after it, so the receiver finds the
// popup closed and the game already reset.
void CashOut::_leave_run() {
    auto& s = services(_city);
    fade_panel->hide();
    _city.offer_travel();
    s.global.reset_game();
    end_popup->hide();
    run_chart->set_texture("");
    s.profile.save_leaderboard();
}

void CashOut::_on_ExitRun_pressed() {
    _leave_run();
    _city.exit_to_menu.emit();
}

void CashOut::_on_ExitRun_to_feedback() {
    _leave_run();
    _city.show_feedback.emit();
}

void CashOut::_on_VideoAd_pressed() {
    // Hidden before the ad is requested, so it cannot be pressed a second time while the ad is up.
    video_ad_button->hide();
    // Thanks only for an ad that was shown.
    if (_ads.show_interstitial())
        support_message->set_text(_texts.end_support_thanks);
    else
        support_message->hide();
}

}  // namespace game
