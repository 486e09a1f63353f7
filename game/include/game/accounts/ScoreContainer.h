#pragma once

#include <cstdint>
#include <string>

#include "engine/Ui.h"
#include "game/accounts/HighScoreFile.h"

namespace game {

// A row of the local high-score list: the name a run was played under and its score.
class ScoreContainer : public engine::HBoxContainer {
public:
    ScoreContainer();
    std::string_view type_name() const override { return "ScoreContainer"; }

    std::string user_name;
    int64_t score_value = 0;

private:
    engine::Label* label_user_name = nullptr;  // "UserName"
    engine::Label* label_score = nullptr;      // "Score"

public:
    // The name the row was played under, shown as it is stored.
    void set_user_name(std::string name);
    HighScoreLine save() const;
    void load();
    void set_score_value(int64_t new_score);
};

}  // namespace game
