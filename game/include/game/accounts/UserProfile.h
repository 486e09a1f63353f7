#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/run/Global.h"
#include "game/Calls.h"
#include "game/content/PagesContent.h"

namespace game {

class IconButton;
class TitleButton;

// The profile page over whatever screen is in front: the name, title and avatar other players see.
// Choices go into the profile record at once; leaving the page publishes and saves them.
class UserProfile : public engine::Control, public ProfilePage, public Screen {
public:
    UserProfile(const ProfileTexts& texts, const std::vector<std::string>& titles, size_t avatars);
    std::string_view type_name() const override { return "UserProfile"; }

private:
    const ProfileTexts& _texts;  // the content's, which outlives every screen
    engine::LineEdit* name_line_edit = nullptr;          // "NameLineEdit"
    engine::Label* label_player_title = nullptr;         // "LabelPlayerTitle"
    engine::Label* label_invalid_player_name = nullptr;  // "LabelInvalidPlayerName"
    engine::TextureRect* profile_picture = nullptr;      // "ProfilePicture"
    engine::Control* avatars_page = nullptr;             // "AvatarsVBox"
    engine::ScrollContainer* titles_page = nullptr;      // "TitlesScrollContainer"
    engine::Button* avatars_button = nullptr;            // "AvatarsButton"
    engine::Button* titles_button = nullptr;             // "TitlesButton"
    engine::Button* back_button = nullptr;               // "ButtonUPBack"
    engine::LinkButton* sign_out_link = nullptr;         // "LinkButtonSignOut"
    std::optional<engine::FadedQuestion> sign_out_question;  // "PopupSignOut" over its "FadePanel"
    engine::Popup* change_name_popup = nullptr;          // "PopupChangeName"
    engine::Label* label_change_name = nullptr;          // "LabelChangeName"
    engine::Panel* popup_splash = nullptr;               // "PopupSplash"
    std::vector<IconButton*> icon_buttons;
    std::vector<TitleButton*> title_buttons;

public:
    void show_profile_page() override;
    void update_profile_ui() override;
    void connect_back_button() override;


protected:
    void _ready() override;

private:
    // Handlers of the screen's own controls.
    void _on_ButtonUPBack_pressed();
    void _on_AvatarsButton_pressed();
    void _on_TitlesButton_pressed();
    void _on_icon_selected(int icon_index);
    void _on_title_pressed(const std::string& title);
    void _on_NameLineEdit_text_changed(const std::string& text);
    void _on_LineEdit_text_entered(const std::string& text);
    void _on_NameLineEdit_focus_exited();
    void _on_NameLineEdit_modal_closed();
    void _on_ButtonConfirmName_pressed();
    void _on_ButtonCancelName_pressed();
    void _on_LinkButtonSignOut_pressed();
    void _on_ButtonYes_pressed();
    void _on_ButtonNo_pressed();
    void _ask_change_name();

    Front::BackBinding _return_to;  // who had the back action when the page opened
};

}  // namespace game
