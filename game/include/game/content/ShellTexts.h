#pragma once

#include <string>

namespace game {

class DataValue;
class JsonReader;

// Captions of the shell and account screens and of the end of a run, from data/shell.json
// ("captions", keyed "screen.control"). Typed fields: a caption a screen uses and the file lacks
// stops start-up, and a misspelt one does not compile.
struct ShellTexts {
    std::string start_menu_title, start_menu_leaderboards, start_menu_options, start_menu_feedback, start_menu_login, start_menu_restart, start_menu_quit_question, start_menu_quit_yes, start_menu_quit_no;
    std::string main_loading, main_lost_connection, main_notice, main_notice_close, main_offline_wait, main_play_offline;
    std::string leaderboard_title, leaderboard_local_tab, leaderboard_online_tab, leaderboard_back, leaderboard_refresh, leaderboard_create, leaderboard_create_question, leaderboard_yes, leaderboard_no, leaderboard_loading, leaderboard_online_soon;
    // What the online tab says while it has no rows to show: not asked yet, none there, no answer.
    std::string leaderboard_online_unloaded, leaderboard_online_empty, leaderboard_online_failed;
    std::string leaderboard_local_empty;  // under an empty local list, saying what fills it
    std::string online_position;  // {position}: a row's place on the board
    std::string online_view, online_report, online_close, online_report_question, online_report_slurs, online_report_threats,
        online_report_other, online_report_submit, online_report_cancel, online_report_thanks;
    std::string login_title, login_email, login_user_name, login_password, login_confirm_password, login_pw_length, login_pw_characters, login_pw_match, login_log_in, login_sign_up, login_skip, login_create, login_back, login_verified, login_reset_email, login_resend_verification, login_privacy, login_email_message, login_email_message2, login_loading, login_google;
    std::string login_forgot_password, login_wrong_password, login_needs_connection, login_invalid_name, login_name_too_short,
        login_name_not_allowed, login_password_rules, login_passwords_differ, login_invalid_email, login_reset_sent, login_check_connection,
        login_send_reset_link, login_account_email;
    std::string login_server_error;  // {code} {message}: the account service's answer, as it gave it
    std::string start_menu_start_run, start_menu_continue;
    std::string daily_button, daily_played, daily_streak_one, daily_streak, daily_rank, daily_nobody, daily_not_on_board, daily_place;  // {days}; {rank}, {players}; {rank}, {name}, {score}
    std::string daily_too_long, daily_sign_in, daily_posting, daily_no_connection, daily_posted, daily_posted_on, daily_board_failed, daily_server_answered;  // {day}; {status}
    std::string daily_place_own, daily_board_title, daily_board_you, daily_board_next, daily_board_close;  // as daily_place; {score}, {rank}, {players}
    std::string cash_out_title, cash_out_confirm, cash_out_cancel;
    std::string cash_out_assets, cash_out_debt_remaining, cash_out_total;  // {cash}, {debt}, {total} (signed, with its $)
    std::string end_run_name, end_end_run, end_replay, end_exit, end_feedback, end_video_ad;
    std::string end_won_title, end_won, end_lost_title, end_lost, end_support, end_support_thanks;  // {score}, {amount} (signed, with its $)
    // The end popup's chart: its title, the names of its lines, a day on its axis ({day}), and each big
    // event's mark and its tooltip ({day}, {event}).
    std::string chart_title, chart_net_worth, chart_cash, chart_stock, chart_debt, chart_day, chart_event;
    std::string chart_threat, chart_lottery_win, chart_race_win, chart_auto_sale;
    std::string chart_threat_mark, chart_lottery_win_mark, chart_race_win_mark, chart_auto_sale_mark;
};

bool load_shell_texts(const DataValue& root, JsonReader& reader, ShellTexts& out);

}  // namespace game
