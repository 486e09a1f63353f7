/*
 * Builds one row of the online leaderboard, with a strip of view and report buttons, a profile
 * card and a report form. The strip, card and form are created on first use, so a long list stays
 * light; until then the row keeps the name, title and icon for the card. The row talks to its
 * owner through signals: score_selected when pressed, parent_connect_back when it closes,
 * submit_report with the finished fields. Opening a card or form also redirects the back action,
 * and their cancel or close-profile buttons hand it back to the row.
 */
#include "game/accounts/HighScore.h"

#include <cmath>

#include "game/Services.h"
#include "game/content/Fill.h"
#include "game/accounts/PlayerData.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

HighScore::HighScore(const ShellTexts& t) : VBoxContainer("HighScore"), _texts(t) {
    set_variant("score_row");
    auto& row = add<Button>("Button");
    row.set_variant("score_row_button");
    auto& line = row.add<HBoxContainer>("Line");
    label_score_position = &line.add<Label>("Label_ScorePosition");
    tr_icon = &line.add<TextureRect>("TR_Icon");
    auto& names = line.add<VBoxContainer>("Names");
    l_name = &names.add<Label>("L_Name");
    l_title = &names.add<Label>("L_Title");
    l_score = &line.add<Label>("L_Score", "0");

    // Its buttons come the first time it opens.
    mc_view_report = &add<HBoxContainer>("MC_View_Report");
    mc_view_report->hide();

    row.pressed.connect(*this, [this] { _on_Button_pressed(); });
}

void HighScore::_fill_strip() {
    // Guards against a second fill, which would add a second pair of buttons on a later press of
    // the row.
    if (mc_view_report->child_count() > 0) return;
    auto& view = mc_view_report->add<Button>("ButtonView", _texts.online_view);
    auto& report = mc_view_report->add<Button>("ButtonReport", _texts.online_report);
    view.pressed.connect(*this, [this] { _on_ButtonView_pressed(); });
    report.pressed.connect(*this, [this] { _on_ButtonReport_pressed(); });
}

// Returns the existing card or builds it from _name, _title and _icon, so load_player_data must
// have run before the first call for the card to show the player.
Popup& HighScore::_profile_card() {
    if (popup_user_profile) return *popup_user_profile;
    popup_user_profile = &add<Popup>("PopupUserProfile");
    // After the strip, before the report form, wherever that is.
    move_child(*popup_user_profile, mc_view_report->index_in_parent() + 1);
    user_icon = &popup_user_profile->add<TextureRect>("UserIcon");
    label_user_name = &popup_user_profile->add<Label>("LabelUserName", _name);
    label_title = &popup_user_profile->add<Label>("LabelTitle", _title);
    user_icon->set_texture(_icon);
    auto& close_profile = popup_user_profile->add<Button>("ButtonCloseProfile", _texts.online_close);
    close_profile.pressed.connect(*this, [this] { _on_ButtonCloseProfile_pressed(); });
    return *popup_user_profile;
}

// Builds the form and the thank-you box in the same popup, with only the form showing at first.
// The popup is made once, so ticks and typed text survive a cancel and are there when it is opened
// again.
Popup& HighScore::_report_popup() {
    if (popup_report_user) return *popup_report_user;
    const ShellTexts& t = _texts;
    popup_report_user = &add<Popup>("PopupReportUser");
    report_form = &popup_report_user->add<VBoxContainer>("ReportForm");
    // The form's question is the dialog's title, and so its name to a screen reader.
    report_form->add<Label>("ReportQuestion", t.online_report_question).set_variant("title");
    check_slurs = &report_form->add<CheckBox>("CheckBoxSlurs", t.online_report_slurs);
    check_threats = &report_form->add<CheckBox>("CheckBoxThreats", t.online_report_threats);
    check_other = &report_form->add<CheckBox>("CheckBoxOther", t.online_report_other);
    text_edit_other = &report_form->add<TextEdit>("TextEditOther");
    auto& form_buttons = report_form->add<HBoxContainer>("ReportButtons");
    auto& submit = form_buttons.add<Button>("ButtonSubmitReport", t.online_report_submit);
    auto& cancel = form_buttons.add<Button>("ButtonCancelReport", t.online_report_cancel);
    thanks = &popup_report_user->add<VBoxContainer>("VBoxContainerThanks");
    thanks->add<Label>("ThanksLabel", t.online_report_thanks);
    auto& close = thanks->add<Button>("ButtonClose", t.online_close);
    thanks->hide();
    submit.pressed.connect(*this, [this] { _on_ButtonSubmitReport_pressed(); });
    cancel.pressed.connect(*this, [this] { _on_ButtonCancelReport_pressed(); });
    close.pressed.connect(*this, [this] { _on_ButtonClose_pressed(); });
    return *popup_report_user;
}

void HighScore::load_player_data(const std::string& new_id, int64_t icon_index, const std::string& player_name,
                                 const std::string& player_title, double player_score, int64_t score_position) {
    player_id = new_id;
    // These three copies are kept for a card that is not built yet; _profile_card reads them when
    // it is.
    _icon = services(*this).profile.get_icon(icon_index);
    _name = player_name;
    _title = player_title;
    tr_icon->set_texture(_icon);
    l_name->set_text(player_name);
    l_title->set_text(player_title);
    // The card's labels exist only once it has been opened; touching them earlier would go through
    // null pointers.
    if (popup_user_profile) {
        user_icon->set_texture(_icon);
        label_user_name->set_text(player_name);
        label_title->set_text(player_title);
    }
    // A real number in the document: shown whole, as the local list shows its scores.
    const double whole = std::trunc(player_score);
    // Converting a real outside the int64_t range is undefined, so large values are clamped first:
    // 1e19 becomes INT64_MAX, while 1234.9 was already cut to 1234. The limit 9.2e18 lies just
    // under the true maximum of about 9.223e18.
    const int64_t score = whole >= 9.2e18 ? INT64_MAX : whole <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(whole);
    l_score->set_text(comma_sep(score));
    label_score_position->set_text(fill(_texts.online_position, {{"position", std::to_string(score_position)}}));
}

// Takes the handler as a member pointer so that one helper serves each state of the row. The name
// is passed along beside it and should match the handler.
void HighScore::_bind_back(const char* name, void (HighScore::*handler)()) {
    services(*this).front.connect_back_button(*this, name, [this, handler] { (this->*handler)(); });
}

void HighScore::_on_Button_pressed() {
    _bind_back("_on_BackButton_pressed", &HighScore::_on_BackButton_pressed);
    score_selected.emit(this);
    // The strip has to be filled before it is shown, or the first press would open an empty one.
    _fill_strip();
    mc_view_report->set_visible(!mc_view_report->visible());
}

void HighScore::close_score() {
    // The leaderboard answers this signal by forgetting the open row and taking the back action
    // for itself.
    parent_connect_back.emit();
    mc_view_report->hide();
}

void HighScore::_on_ButtonView_pressed() {
    // While the card is open, back closes the card instead of the row.
    _bind_back("_on_close_profile", &HighScore::_on_close_profile);
    _profile_card().popup_centered();
}

void HighScore::_on_ButtonCloseProfile_pressed() {
    _bind_back("_on_BackButton_pressed", &HighScore::_on_BackButton_pressed);
    // The pointer is null until the card has been built, so hiding is conditional.
    if (popup_user_profile) popup_user_profile->hide();
}

void HighScore::_on_ButtonReport_pressed() {
    // Back does the same as the form's cancel button while the form is open.
    _bind_back("_on_ButtonCancelReport_pressed", &HighScore::_on_ButtonCancelReport_pressed);
    _report_popup().popup_centered();
}

void HighScore::_on_ButtonCancelReport_pressed() {
    _bind_back("_on_BackButton_pressed", &HighScore::_on_BackButton_pressed);
    if (popup_report_user) popup_report_user->hide();
}

void HighScore::_on_ButtonSubmitReport_pressed() {
    // One report per row object: a second submit skips the signal and only shows the thanks.
    if (!report_submitted) {
        // The offender is the id given to load_player_data, which the leaderboard takes from the
        // document's own id; the name is the one shown on the row.
        platform::DocumentFields report = {
            {"offender", player_id},
            {"offending_name", l_name->text()},
            {"other", check_other->checked()},
            {"other_description", text_edit_other->text()},
            {"reporter", services(*this).profile.get_player_UID()},
            {"slurs", check_slurs->checked()},
            {"threats", check_threats->checked()},
        };
        submit_report.emit(std::move(report));
        report_submitted = true;
    }
    // Nothing in this class shows the form again, so reopening the popup after a report brings up
    // the thanks.
    report_form->hide();
    thanks->show();
}

void HighScore::_on_ButtonClose_pressed() {
    if (popup_report_user) popup_report_user->hide();
}

}  // namespace game
