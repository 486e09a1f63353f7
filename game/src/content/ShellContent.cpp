/*
 * Fills a ShellTexts from the "captions" object of the root. One constant table pairs each key
 * with a string member of ShellTexts and the slots its text needs, and load_shell_texts walks it
 * from top to bottom, storing what the JsonReader returns for each row. The first caption the
 * reader refuses ends the walk, so after a false return the earlier rows' fields are already
 * written and the later ones untouched. A new caption needs a field in ShellTexts and a row in the
 * table; a field without a row keeps the value it had.
 */
#include "game/content/JsonReader.h"
#include "game/content/ShellTexts.h"

namespace game {

namespace {

// Every caption, by its key in the file and its field.
struct Caption {
    // Handed to the reader whole, dot included: nothing here splits it, so "daily.rank" reaches
    // r.slotted as one key.
    const char* key;
    // A pointer to member names a field without naming an object, so the table can be constant
    // while the target is chosen at load time. For the "end.won" row the text goes to out.end_won.
    // A misspelt field does not compile, but a misspelt key shows up only when the captions are
    // loaded.
    std::string ShellTexts::*field;
    // The slots the game fills in; each must be in the text.
    std::vector<std::string> slots = {};
};
// Rows without a third value get an empty slot list from the default in Caption. "daily.place"
// lists rank, name and score, so its text must carry all three, while "daily.streak_one" needs
// none and "daily.streak" needs days. The order of rows does not affect where a text goes, only
// which bad caption is met first. The slot lists are vectors, so the table is built during static
// initialisation; load_shell_texts must not be called from the initialiser of a static in another
// source file, which could run earlier.
const Caption CAPTIONS[] = {
    {"start_menu.title", &ShellTexts::start_menu_title},
    {"start_menu.leaderboards", &ShellTexts::start_menu_leaderboards},
    {"start_menu.options", &ShellTexts::start_menu_options},
    {"start_menu.feedback", &ShellTexts::start_menu_feedback},
    {"start_menu.login", &ShellTexts::start_menu_login},
    {"start_menu.restart", &ShellTexts::start_menu_restart},
    {"start_menu.quit_question", &ShellTexts::start_menu_quit_question},
    {"start_menu.quit_yes", &ShellTexts::start_menu_quit_yes},
    {"start_menu.quit_no", &ShellTexts::start_menu_quit_no},
    {"main.loading", &ShellTexts::main_loading},
    {"main.lost_connection", &ShellTexts::main_lost_connection},
    {"main.notice", &ShellTexts::main_notice},
    {"main.notice_close", &ShellTexts::main_notice_close},
    {"main.offline_wait", &ShellTexts::main_offline_wait},
    {"main.play_offline", &ShellTexts::main_play_offline},
    {"leaderboard.title", &ShellTexts::leaderboard_title},
    {"leaderboard.local_tab", &ShellTexts::leaderboard_local_tab},
    {"leaderboard.online_tab", &ShellTexts::leaderboard_online_tab},
    {"leaderboard.back", &ShellTexts::leaderboard_back},
    {"leaderboard.refresh", &ShellTexts::leaderboard_refresh},
    {"leaderboard.create", &ShellTexts::leaderboard_create},
    {"leaderboard.create_question", &ShellTexts::leaderboard_create_question},
    {"leaderboard.yes", &ShellTexts::leaderboard_yes},
    {"leaderboard.no", &ShellTexts::leaderboard_no},
    {"leaderboard.loading", &ShellTexts::leaderboard_loading},
    {"leaderboard.online_soon", &ShellTexts::leaderboard_online_soon},
    {"leaderboard.online_unloaded", &ShellTexts::leaderboard_online_unloaded},
    {"leaderboard.online_empty", &ShellTexts::leaderboard_online_empty},
    {"leaderboard.online_failed", &ShellTexts::leaderboard_online_failed},
    {"online.view", &ShellTexts::online_view},
    {"online.report", &ShellTexts::online_report},
    {"online.close", &ShellTexts::online_close},
    {"online.report_question", &ShellTexts::online_report_question},
    {"online.report_slurs", &ShellTexts::online_report_slurs},
    {"online.report_threats", &ShellTexts::online_report_threats},
    {"online.report_other", &ShellTexts::online_report_other},
    {"online.report_submit", &ShellTexts::online_report_submit},
    {"online.report_cancel", &ShellTexts::online_report_cancel},
    {"online.report_thanks", &ShellTexts::online_report_thanks},
    {"login.title", &ShellTexts::login_title},
    {"login.email", &ShellTexts::login_email},
    {"login.user_name", &ShellTexts::login_user_name},
    {"login.password", &ShellTexts::login_password},
    {"login.confirm_password", &ShellTexts::login_confirm_password},
    {"login.pw_length", &ShellTexts::login_pw_length},
    {"login.pw_characters", &ShellTexts::login_pw_characters},
    {"login.pw_match", &ShellTexts::login_pw_match},
    {"login.log_in", &ShellTexts::login_log_in},
    {"login.sign_up", &ShellTexts::login_sign_up},
    {"login.skip", &ShellTexts::login_skip},
    {"login.create", &ShellTexts::login_create},
    {"login.back", &ShellTexts::login_back},
    {"login.verified", &ShellTexts::login_verified},
    {"login.reset_email", &ShellTexts::login_reset_email},
    {"login.resend_verification", &ShellTexts::login_resend_verification},
    {"login.privacy", &ShellTexts::login_privacy},
    {"login.email_message", &ShellTexts::login_email_message},
    {"login.email_message2", &ShellTexts::login_email_message2},
    {"login.loading", &ShellTexts::login_loading},
    {"login.google", &ShellTexts::login_google},
    {"login.forgot_password", &ShellTexts::login_forgot_password},
    {"login.wrong_password", &ShellTexts::login_wrong_password},
    {"login.needs_connection", &ShellTexts::login_needs_connection},
    {"login.invalid_name", &ShellTexts::login_invalid_name},
    {"login.name_too_short", &ShellTexts::login_name_too_short},
    {"login.name_not_allowed", &ShellTexts::login_name_not_allowed},
    {"login.password_rules", &ShellTexts::login_password_rules},
    {"login.passwords_differ", &ShellTexts::login_passwords_differ},
    {"login.invalid_email", &ShellTexts::login_invalid_email},
    {"login.reset_sent", &ShellTexts::login_reset_sent},
    {"login.check_connection", &ShellTexts::login_check_connection},
    {"login.send_reset_link", &ShellTexts::login_send_reset_link},
    {"login.account_email", &ShellTexts::login_account_email},
    {"start_menu.start_run", &ShellTexts::start_menu_start_run},
    {"start_menu.continue", &ShellTexts::start_menu_continue},
    {"daily.button", &ShellTexts::daily_button},
    {"daily.played", &ShellTexts::daily_played},
    {"daily.streak_one", &ShellTexts::daily_streak_one},
    {"daily.streak", &ShellTexts::daily_streak, {"days"}},
    {"daily.rank", &ShellTexts::daily_rank, {"rank", "players"}},
    {"daily.nobody", &ShellTexts::daily_nobody},
    {"daily.not_on_board", &ShellTexts::daily_not_on_board},
    {"daily.place", &ShellTexts::daily_place, {"rank", "name", "score"}},
    {"daily.too_long", &ShellTexts::daily_too_long},
    {"daily.sign_in", &ShellTexts::daily_sign_in},
    {"daily.posting", &ShellTexts::daily_posting},
    {"daily.no_connection", &ShellTexts::daily_no_connection},
    {"daily.posted", &ShellTexts::daily_posted},
    {"daily.board_failed", &ShellTexts::daily_board_failed},
    {"daily.server_answered", &ShellTexts::daily_server_answered, {"status"}},
    {"cash_out.title", &ShellTexts::cash_out_title},
    {"cash_out.confirm", &ShellTexts::cash_out_confirm},
    {"cash_out.cancel", &ShellTexts::cash_out_cancel},
    {"cash_out.assets", &ShellTexts::cash_out_assets, {"cash"}},
    {"cash_out.debt_remaining", &ShellTexts::cash_out_debt_remaining, {"debt"}},
    {"cash_out.total", &ShellTexts::cash_out_total, {"total"}},
    {"end.run_name", &ShellTexts::end_run_name},
    {"end.end_run", &ShellTexts::end_end_run},
    {"end.replay", &ShellTexts::end_replay},
    {"end.exit", &ShellTexts::end_exit},
    {"end.feedback", &ShellTexts::end_feedback},
    {"end.video_ad", &ShellTexts::end_video_ad},
    {"end.won_title", &ShellTexts::end_won_title},
    {"end.won", &ShellTexts::end_won, {"score"}},
    {"end.lost_title", &ShellTexts::end_lost_title},
    {"end.lost", &ShellTexts::end_lost, {"amount"}},
    {"end.support", &ShellTexts::end_support},
    {"end.support_thanks", &ShellTexts::end_support_thanks},
};

}  // namespace

bool load_shell_texts(const platform::Json& root, JsonReader& r, ShellTexts& out) {
    // Without a captions object the function returns before it has written anything to out.
    const platform::Json* c = r.object(root, "", "captions");
    if (!c) return false;
    for (const Caption& caption : CAPTIONS) {
        // The result is stored before it is checked, so the refused row's field may have been
        // overwritten too. After a false return, treat the whole of out as unusable.
        out.*caption.field = r.slotted(*c, "captions", caption.key, caption.slots);
        // Checked after each row, so the walk stops at the caption that caused the error and no
        // later key is read with a failed reader. A reader that had already failed on entry stops
        // here as well, after the first row.
        if (!r.ok()) return false;
    }
    return r.ok();
}

}  // namespace game
