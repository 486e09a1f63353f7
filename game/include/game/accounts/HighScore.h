#pragma once

#include <cstdint>
#include <string>

#include "engine/Ui.h"
#include "game/content/Content.h"
#include "platform/FirestoreValues.h"

namespace game {

// One row of the online leaderboard: position, avatar, name, title and score of one account; the
// action strip to view its profile card or report its name.
class HighScore : public engine::VBoxContainer {
public:
    explicit HighScore(const ShellTexts& texts);
    std::string_view type_name() const override { return "HighScore"; }

private:
    std::string player_id;          // whose score the row shows, for a report
    bool report_submitted = false;  // one report per row
    engine::Label* label_score_position = nullptr;    // "Label_ScorePosition"
    engine::TextureRect* tr_icon = nullptr;           // "TR_Icon"
    engine::Label* l_name = nullptr;                  // "L_Name"
    engine::Label* l_title = nullptr;                 // "L_Title"
    engine::Label* l_score = nullptr;                 // "L_Score"
    engine::HBoxContainer* mc_view_report = nullptr;  // "MC_View_Report", the action strip
    // The strip's buttons, the card and the report form are built the first time they open: a board of
    // a hundred rows would otherwise build them for every row while most players open none.
    engine::Popup* popup_user_profile = nullptr;      // "PopupUserProfile"
    engine::TextureRect* user_icon = nullptr;
    engine::Label* label_user_name = nullptr;
    engine::Label* label_title = nullptr;
    engine::Popup* popup_report_user = nullptr;  // "PopupReportUser"
    engine::VBoxContainer* report_form = nullptr;
    engine::CheckBox* check_slurs = nullptr;
    engine::CheckBox* check_threats = nullptr;
    engine::CheckBox* check_other = nullptr;
    engine::TextEdit* text_edit_other = nullptr;
    engine::VBoxContainer* thanks = nullptr;  // "VBoxContainerThanks"
    const ShellTexts& _texts;
    std::string _icon, _name, _title;  // what the card shows

public:
    engine::Signal<HighScore*> score_selected;
    engine::Signal<> parent_connect_back;
    engine::Signal<platform::DocumentFields> submit_report;

    void load_player_data(const std::string& new_id, int64_t icon_index, const std::string& player_name, const std::string& player_title,
                          double player_score, int64_t score_position);
    void close_score();

private:
    void _on_Button_pressed();
    void _on_ButtonView_pressed();
    void _on_ButtonCloseProfile_pressed();
    void _on_ButtonReport_pressed();
    void _on_ButtonCancelReport_pressed();
    void _on_ButtonSubmitReport_pressed();
    void _on_ButtonClose_pressed();
    void _on_BackButton_pressed() { close_score(); }
    void _on_close_profile() { _on_ButtonCloseProfile_pressed(); }

    void _bind_back(const char* name, void (HighScore::*handler)());
    void _fill_strip();
    engine::Popup& _profile_card();
    engine::Popup& _report_popup();
};

}  // namespace game
