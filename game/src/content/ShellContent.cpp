#include <cassert>

#include "game/content/JsonReader.h"
#include "game/content/ShellTexts.h"

namespace game {

namespace {

const char* const REQUIRED_CAPTIONS[] = {
    "start_menu.title",
    "start_menu.leaderboards",
    "start_menu.options",
    "start_menu.feedback",
    "start_menu.login",
    "start_menu.restart",
    "start_menu.quit_question",
    "start_menu.quit_yes",
    "start_menu.quit_no",
    "main.loading",
    "main.lost_connection",
    "main.notice",
    "main.notice_close",
    "leaderboard.title",
    "leaderboard.local_tab",
    "leaderboard.online_tab",
    "leaderboard.back",
    "leaderboard.refresh",
    "leaderboard.create",
    "leaderboard.create_question",
    "leaderboard.yes",
    "leaderboard.no",
    "leaderboard.loading",
    "leaderboard.online_soon",
    "login.title",
    "login.email",
    "login.user_name",
    "login.password",
    "login.confirm_password",
    "login.pw_length",
    "login.pw_characters",
    "login.pw_match",
    "login.log_in",
    "login.sign_up",
    "login.skip",
    "login.create",
    "login.back",
    "login.verified",
    "login.reset_email",
    "login.resend_verification",
    "login.privacy",
    "login.email_message",
    "login.email_message2",
    "login.loading",
    "cash_out.title",
    "cash_out.confirm",
    "cash_out.cancel",
    "end.run_name",
    "end.end_run",
    "end.replay",
    "end.exit",
    "end.feedback",
    "end.video_ad",
};

}  // namespace

const std::string& ShellTexts::operator()(std::string_view key) const {
    auto it = captions.find(key);
    assert(it != captions.end() && "caption missing from the required list");
    if (it == captions.end()) {
        static const std::string none;
        return none;
    }
    return it->second;
}

bool load_shell_texts(const platform::Json& root, JsonReader& r, ShellTexts& out) {
    const platform::Json* c = r.object(root, "", "captions");
    if (!c) return false;
    for (const char* key : REQUIRED_CAPTIONS) {
        std::string text = r.text(*c, "captions", key);
        if (!r.ok()) return false;
        out.captions.emplace(key, std::move(text));
    }
    return r.ok();
}

}  // namespace game
