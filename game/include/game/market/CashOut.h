#pragma once

#include <cstdint>
#include <string>

#include "engine/Ui.h"
#include "game/content/ShellTexts.h"

namespace game {

class BaseCity;
class BaseDistrict;
class CityAds;

// The city screen's end of a run: the asset summary, the finish with its score, the end popup and
// the ways out of it. A part of the city: its controls are the city's children, it lives as long as
// the city does.
class CashOut {
public:
    // Finish opens the summary; the district's level and the city's interstitial are the city's parts
    // that the end of a run uses.
    CashOut(BaseCity& city, engine::Button& finish, BaseDistrict& district, CityAds& ads, const ShellTexts& texts);

private:
    engine::Popup* cash_out_popup = nullptr;
    engine::Label* label_cash_out_message = nullptr;
    engine::Panel* fade_panel = nullptr;
    engine::Popup* end_popup = nullptr;
    engine::Label* label_end_title = nullptr;
    engine::Label* label_end_message = nullptr;
    engine::TextureRect* run_chart = nullptr;  // "RunChart": the run's story, drawn as SVG
    engine::VBoxContainer* vbox_end_run = nullptr;
    engine::VBoxContainer* vbox_post_game = nullptr;
    engine::LineEdit* line_edit_run_name = nullptr;
    engine::Label* support_message = nullptr;
    engine::Button* video_ad_button = nullptr;

public:
    void ready();
    // A new run: the summary and the end popup of the last one close, whatever state they were left in.
    void close();
    // End Run and the support ad, as their buttons ask for them.
    void end_run() { _on_ButtonEndRun_pressed(); }
    void watch_ad() { _on_VideoAd_pressed(); }


private:
    // Handlers of the screen's own controls.
    void _on_ButtonCashOut_pressed();
    void _on_CashOutCancel_pressed();
    void _on_ButtonFinish_pressed();
    void _on_LineEditRunName_text_changed(const std::string& text);
    void _on_LineEditRunName_text_entered(const std::string& text);
    void _on_ButtonEndRun_pressed();
    void _on_ButtonReplay_pressed();
    void _on_ExitRun_pressed();
    void _on_ExitRun_to_feedback();
    void _on_VideoAd_pressed();
    void _leave_run();
    BaseCity& _city;
    BaseDistrict& _district;
    CityAds& _ads;
    const ShellTexts& _texts;
};

}  // namespace game
