/*
 * One row of the high scores: it keeps a name and a score, shows them in two labels and packs them
 * into a line for saving. The setters change value and label together, but restore changes only
 * the values, so load must follow it before the row shows them.
 */
#include "game/accounts/ScoreContainer.h"

#include "engine/NodePath.h"
#include "game/run/TextRules.h"

namespace game {

ScoreContainer::ScoreContainer() : HBoxContainer("ScoreContainer") {
    add_to_group("high_score");
    set_variant("score_row");
    label_user_name = &add<engine::Label>("UserName");
    label_score = &add<engine::Label>("Score", "0");
}

HighScoreLine ScoreContainer::save() const {
    // A row without a parent is saved with an empty path.
    return {std::string(SCORE_ROW_TEMPLATE), parent() ? engine::node_path(*parent()) : std::string{}, _user_name, _score_value};
}

void ScoreContainer::load() {
    label_user_name->set_text(_user_name);
    label_score->set_text(comma_sep(_score_value));
}

void ScoreContainer::restore(std::string name, int64_t score) {
    _user_name = std::move(name);
    _score_value = score;
}

void ScoreContainer::set_user_name(std::string name) {
    _user_name = std::move(name);
    label_user_name->set_text(_user_name);
}

void ScoreContainer::set_score_value(int64_t new_score) {
    _score_value = new_score;
    label_score->set_text(comma_sep(new_score));
}

}  // namespace game
