#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/accounts/AccountCalls.h"
#include "game/content/Content.h"
#include "platform/DocumentClient.h"

namespace game {

class Collection;
class HighScore;
class ScoreContainer;

// The leaderboards: the ten best runs of this device (tab 0) and the global board (tab 1).
class LeaderBoardMenu : public engine::Control, public Screen, public RunRecorder {
public:
    static constexpr int ONLINE_TAB = 1;

    explicit LeaderBoardMenu(const Content& content);
    ~LeaderBoardMenu() override;
    std::string_view type_name() const override { return "LeaderBoardMenu"; }

    const int max_scores = 10;

private:
    engine::TabContainer* tab_container = nullptr;           // "TabContainer"
    engine::VBoxContainer* high_scores = nullptr;            // "HighScoresContainer", the local list
    engine::VBoxContainer* leaderboard_container = nullptr;  // "LeaderBoardContainer", the online list
    engine::VBoxContainer* loading = nullptr;                // "VBoxContainerLoading"
    std::optional<engine::FadedQuestion> create_question;    // "PopupCreateAccount" over its "FadePanel"

    engine::NodeRef<HighScore> open_score;  // the online row whose action strip is open

public:
    engine::Signal<> close_page;

    void add_run(int64_t score) override;
    void load_leaderboard();
    void connect_back_button() override;

    // The local list, in order.
    std::vector<ScoreContainer*> local_rows() const;
    // Where the local rows sit in the tree, as the score file records it.
    std::string local_list_path() const;
    ScoreContainer& append_local_row();
    void clear_local_rows();
    void sort_scores();
    void prune_scores(size_t n);
    std::vector<HighScore*> online_rows() const;

protected:
    void _ready() override;
    void _visibility_changed() override;

private:
    // Handlers of the screen's own controls.
    void _on_BackButton_pressed();
    void _on_ButtonRefresh_pressed() { load_leaderboard(); }
    void _on_ButtonLBCreate_pressed();
    void _on_ButtonYes_pressed();
    void _on_ButtonNo_pressed();
    void _fill_online_list(const std::vector<platform::StoredDocument>& documents);
    void _on_score_selected(HighScore* row);
    void _on_parent_connect_back();
    void _on_submit_report(const platform::DocumentFields& report);
    // Opening the online tab while signed in loads it when no list has come yet or the last load failed.
    void _on_online_tab_opened();

    const ShellTexts& _texts;
    engine::Label* _online_state = nullptr;  // the online tab's word while it shows no rows
    engine::Button* _create_button = nullptr;  // "ButtonLBCreate": a guest's way to an account
    std::unique_ptr<Collection> _board, _reports;
    int _board_queries = 0;      // online loads waiting for their answer
    bool _board_loaded = false;  // the last answer was a list
};

}  // namespace game
