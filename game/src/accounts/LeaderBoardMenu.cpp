#include "game/accounts/LeaderBoardMenu.h"

#include "engine/NodePath.h"
#include "platform/Json.h"
#include "game/Services.h"
#include "game/accounts/Auth.h"
#include "game/accounts/Boards.h"
#include "game/accounts/Collection.h"
#include "game/accounts/HighScore.h"
#include "game/accounts/HighScoreFile.h"
#include "game/accounts/PlayerData.h"
#include "game/accounts/ScoreContainer.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

LeaderBoardMenu::~LeaderBoardMenu() = default;

LeaderBoardMenu::LeaderBoardMenu(const Content& content) : Control("LeaderBoardMenu"), _texts(content.shell) {
    add_to_group("leaderboard");
    set_variant("screen");
    const ShellTexts& t = content.shell;
    add<Label>("Title", t.leaderboard_title).set_variant("title");
    tab_container = &add<TabContainer>("TabContainer");
    auto& local = tab_container->add<VBoxContainer>("Local");
    auto& local_scroll = local.add<ScrollContainer>("LocalScroll");
    high_scores = &local_scroll.add<VBoxContainer>("HighScoresContainer");
    // Shown by the page while the list above has no row in it.
    local_scroll.add<Label>("NoLocalRuns", t.leaderboard_local_empty).set_variant("empty_note");
    auto& online = tab_container->add<VBoxContainer>("Online");
    online.add<Label>("OnlineNote", t.leaderboard_online_soon);
    loading = &online.add<VBoxContainer>("VBoxContainerLoading");
    loading->add<Label>("LoadingLabel", t.leaderboard_loading);
    loading->hide();
    leaderboard_container = &online.add<ScrollContainer>("OnlineScroll").add<VBoxContainer>("LeaderBoardContainer");
    _online_state = &online.add<Label>("OnlineEmpty", t.leaderboard_online_unloaded);
    _online_state->set_variant("empty");
    tab_container->set_tab_title(0, t.leaderboard_local_tab);
    tab_container->set_tab_title(ONLINE_TAB, t.leaderboard_online_tab);

    auto& bar = add<HBoxContainer>("ButtonRow");
    auto& back = bar.add<Button>("BackButton", t.leaderboard_back);
    auto& refresh = bar.add<Button>("ButtonRefresh", t.leaderboard_refresh);
    auto& create = bar.add<Button>("ButtonLBCreate", t.leaderboard_create);
    _create_button = &create;

    create_question.emplace(*this, QuestionNames{"PopupCreateAccount", "CreateQuestion", "CreateButtons", "ButtonYes", "ButtonNo"},
                            t.leaderboard_create_question, t.leaderboard_yes, t.leaderboard_no);

    back.pressed.connect(*this, [this] { _on_BackButton_pressed(); });
    refresh.pressed.connect(*this, [this] { _on_ButtonRefresh_pressed(); });
    create.pressed.connect(*this, [this] { _on_ButtonLBCreate_pressed(); });
    create_question->yes().pressed.connect(*this, [this] { _on_ButtonYes_pressed(); });
    create_question->no().pressed.connect(*this, [this] { _on_ButtonNo_pressed(); });
    tab_container->tab_changed.connect(*this, [this](int index) {
        if (index == ONLINE_TAB) _on_online_tab_opened();
    });
}

void LeaderBoardMenu::_ready() {
    services(*this).profile.load_leaderboard();
    sort_scores();
    prune_scores(static_cast<size_t>(max_scores));
}

std::vector<ScoreContainer*> LeaderBoardMenu::local_rows() const {
    std::vector<ScoreContainer*> rows;
    for (const auto& c : high_scores->children())
        if (auto* row = dynamic_cast<ScoreContainer*>(c.get()); row && !row->is_queued_for_deletion()) rows.push_back(row);
    return rows;
}

std::string LeaderBoardMenu::local_list_path() const { return engine::node_path(*high_scores); }

ScoreContainer& LeaderBoardMenu::append_local_row() { return high_scores->add<ScoreContainer>(); }

void LeaderBoardMenu::clear_local_rows() {
    for (ScoreContainer* row : local_rows()) high_scores->remove_child(*row);
}

void LeaderBoardMenu::add_run(int64_t score) {
    auto& s = services(*this);
    ScoreContainer& row = append_local_row();
    // The run-name field takes any text; what is stored and shown is cleaned of hidden controls.
    row.set_user_name(clean_run_name(s.global.runner_name()));
    row.set_score_value(score);
    sort_scores();
    prune_scores(static_cast<size_t>(max_scores));
    s.profile.save_leaderboard();
    s.console.print("Score added.");
}

void LeaderBoardMenu::sort_scores() {
    auto& console = services(*this).console;
    if (high_scores->children().empty()) return;  // the start of a device with no scores kept
    for (;;) {
        std::vector<ScoreContainer*> rows = local_rows();
        std::vector<int64_t> scores;
        for (ScoreContainer* r : rows) scores.push_back(r->score_value());
        auto swap = next_score_swap(scores);
        if (!swap) return;
        // A takes B's place and B takes A's; the rows between them stay where they are.
        ScoreContainer* b = rows[swap->first];
        ScoreContainer* a = rows[swap->second];
        const size_t b_index = b->index_in_parent(), a_index = a->index_in_parent();
        high_scores->move_child(*a, b_index);
        high_scores->move_child(*b, a_index);
        console.print("Score position swapped.");
    }
}

void LeaderBoardMenu::prune_scores(size_t n) {
    auto& console = services(*this).console;
    console.print("Prune Scores called!");
    if (high_scores->children().size() <= n) return;
    std::vector<ScoreContainer*> rows = local_rows();
    for (size_t i = n; i < rows.size(); ++i) {
        high_scores->remove_child(*rows[i]);
        console.print("Child pruned!");
    }
}

void LeaderBoardMenu::_visibility_changed() {
    if (!visible() || !is_inside_tree()) return;
    // Signed in, "Create an account" would only sign the player out: it is offered to guests.
    _create_button->set_visible(services(*this).accounts.current() == nullptr);
    if (tab_container->current_tab() == ONLINE_TAB) _on_online_tab_opened();
}

void LeaderBoardMenu::_on_online_tab_opened() {
    // A profile that was created rather than read asks for no board, nor does a failed load ask again.
    // A guest's tab waits for Refresh.
    if (!is_inside_tree() || !is_visible_in_tree() || _board_queries > 0 || _board_loaded) return;
    if (services(*this).profile.get_player_UID().empty()) return;
    load_leaderboard();
}

void LeaderBoardMenu::load_leaderboard() {
    auto& s = services(*this);
    // Counted first: selecting the tab must not start a second load.
    ++_board_queries;
    tab_container->set_current_tab(ONLINE_TAB);
    if (!_board) _board = std::make_unique<Collection>(s.documents, "leaderboard");
    std::weak_ptr<const void> self = life();
    _board->query_top("score", static_cast<int>(BOARD_TOP), [this, self](platform::CloudResult<std::vector<platform::StoredDocument>> answer) {
        if (self.expired()) return;
        --_board_queries;
        _board_loaded = answer.ok();
        // Anything but a list keeps the old rows; the tab says so, and Refresh tries again.
        if (!answer.ok()) {
            loading->hide();
            _online_state->set_text(_texts.leaderboard_online_failed);
            _online_state->show();
            return;
        }
        _fill_online_list(answer.value());
    });
    _online_state->hide();
    loading->show();
}

std::vector<HighScore*> LeaderBoardMenu::online_rows() const {
    std::vector<HighScore*> rows;
    for (const auto& c : leaderboard_container->children())
        if (auto* row = dynamic_cast<HighScore*>(c.get()); row && !row->is_queued_for_deletion()) rows.push_back(row);
    return rows;
}

void LeaderBoardMenu::_fill_online_list(const std::vector<platform::StoredDocument>& documents) {
    auto& console = services(*this).console;
    loading->hide();
    for (HighScore* row : online_rows()) leaderboard_container->remove_child(*row);
    // The open row went with the list.
    open_score = NodeRef<HighScore>();
    int64_t position = 1;
    for (const auto& doc : documents) {
        std::string line = doc.id + ' ';
        platform::append_json(line, doc.fields);  // as dump() writes it, without the library's per-character writer
        console.print(std::move(line));
        auto number = [&](const char* name) {
            auto it = doc.fields.find(name);
            return it != doc.fields.end() && it->is_number() ? it->get<double>() : 0.0;
        };
        auto text = [&](const char* name) {
            auto it = doc.fields.find(name);
            return it != doc.fields.end() && it->is_string() ? it->get<std::string>() : std::string{};
        };
        HighScore& row = leaderboard_container->add<HighScore>(_texts);
        const double icon = number("icon_index");
        row.load_player_data(doc.id, icon > -1e15 && icon < 1e15 ? static_cast<int64_t>(icon) : 0, text("player_name"),
                             text("player_title"), number("score"), position);
        row.score_selected.connect(*this, [this](HighScore* r) { _on_score_selected(r); });
        row.parent_connect_back.connect(*this, [this] { _on_parent_connect_back(); });
        row.submit_report.connect(*this, [this](platform::DocumentFields report) { _on_submit_report(report); });
        ++position;
    }
    _online_state->set_text(_texts.leaderboard_online_empty);
    _online_state->set_visible(documents.empty());
}

void LeaderBoardMenu::_on_score_selected(HighScore* row) {
    if (HighScore* open = open_score.get()) open->close_score();
    open_score = NodeRef<HighScore>(row);
}

void LeaderBoardMenu::_on_parent_connect_back() {
    open_score = NodeRef<HighScore>();
    connect_back_button();
}

void LeaderBoardMenu::_on_submit_report(const platform::DocumentFields& report) {
    if (!_reports) _reports = std::make_unique<Collection>(services(*this).documents, "username_reports");
    // The answer is not examined: a failed report is not tried again.
    _reports->add("", report);
}

void LeaderBoardMenu::connect_back_button() {
    services(*this).front.connect_back_button(*this, "_on_BackButton_pressed", [this] { _on_BackButton_pressed(); });
}

void LeaderBoardMenu::_on_ButtonLBCreate_pressed() {
    create_question->ask();
    // The question takes the back action: back answers it "no".
    services(*this).front.connect_back_button(*this, "_on_ButtonNo_pressed", [this] { _on_ButtonNo_pressed(); });
}

void LeaderBoardMenu::_on_ButtonYes_pressed() {
    auto& s = services(*this);
    // A new account starts from nothing: the current one is signed out, and the store forgets it.
    s.auth.logout();
    s.profile.reset();
    s.global.restart_game();
}

void LeaderBoardMenu::_on_ButtonNo_pressed() {
    create_question->close();
    connect_back_button();
}

void LeaderBoardMenu::_on_BackButton_pressed() {
    // An open question would stay on the modal stack behind the hidden screen and block its Back.
    if (create_question->is_open()) create_question->close();
    close_page.emit();
}

}  // namespace game
