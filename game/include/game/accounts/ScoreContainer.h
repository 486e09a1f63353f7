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

    const std::string& user_name() const { return _user_name; }
    int64_t score_value() const { return _score_value; }
    // The name the row was played under, shown as it is stored.
    void set_user_name(std::string name);
    void set_score_value(int64_t new_score);
    // A row read back from the score file: kept now, shown by load() (the file's rows all at once).
    void restore(std::string name, int64_t score);
    HighScoreLine save() const;
    void load();

private:
    std::string _user_name;
    int64_t _score_value = 0;
    engine::Label* label_user_name = nullptr;  // "UserName"
    engine::Label* label_score = nullptr;      // "Score"
};

}  // namespace game
