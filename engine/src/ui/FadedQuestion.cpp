/*
 * Builds a popup with a question and two answer buttons, plus a fade panel, under one parent, and
 * shows or hides the two together.
 */
#include "engine/ui/FadedQuestion.h"

#include "engine/ui/Label.h"

namespace engine {

FadedQuestion::FadedQuestion(Control& parent, const QuestionNames& names, std::string question, std::string yes,
                             std::string no)
    : _fade(&parent.add<Panel>("FadePanel")), _popup(&parent.add<Popup>(names.popup)) {
    _fade->set_variant("fade");
    // Popup hides itself when constructed; the panel has to be hidden here.
    _fade->hide();
    _popup->add<Label>(names.label, std::move(question));
    auto& answers = _popup->add<HBoxContainer>(names.buttons);
    _yes = &answers.add<Button>(names.yes, std::move(yes));
    _no = &answers.add<Button>(names.no, std::move(no));
}

void FadedQuestion::ask() {
    _fade->show();
    _popup->popup_centered();
}

void FadedQuestion::close() {
    _popup->hide();
    _fade->hide();
}

}  // namespace engine
