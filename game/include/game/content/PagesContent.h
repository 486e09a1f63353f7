#pragma once

#include <string>
#include <vector>

#include "engine/ui/Color.h"

namespace game {

// One guide entry: framed entries have a separator and a coloured frame, message entries are plainer.
struct GuideEntry {
    std::string id;  // the entry's node name
    std::string heading;
    std::string body;
    bool framed = true;
    engine::Color border_color{0xd7, 0xf5, 0xe2, 0xff};
};

struct InfoTexts {
    std::string title, body, back, credits, guide, privacy;
    std::string credits_title, credits_close;
    std::vector<std::string> credits_lines;
};

struct GuideTexts {
    std::string title, back;
    std::vector<GuideEntry> entries;
};

struct FeedbackTexts {
    std::string title, body, feedback, report_bug, reddit, twitter, discord, back;
};

struct ProfileTexts {
    std::string title, invalid_name, change_name_confirm, change_name_cancel, avatars, titles, back;
    std::string sign_out, sign_out_question, yes, no, splash, profile_button, info_button;
    std::string change_name_question;  // {name}
};

// The pages around the game: info and credits, the guide, feedback, the profile page and its titles.
struct PagesContent {
    InfoTexts info;
    GuideTexts guide;
    FeedbackTexts feedback;
    ProfileTexts profile;
    std::vector<std::string> titles;
    std::vector<std::string> privacy_policy;  // paragraphs, for the page the privacy address serves
};

}  // namespace game
