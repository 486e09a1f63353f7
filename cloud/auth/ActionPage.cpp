/*
 * Answers the links in account mail with small HTML pages. Parameters come from the query on a GET
 * and from the form body on a POST, and mode picks the branch: verifyEmail confirms at once, while
 * resetPassword first shows a form and then takes the password that the form posts back.
 * AccountActions does the account work and returns a CodeOutcome, whose error string is turned
 * into a sentence for the reader. Nothing is kept between requests, so the code travels in a
 * hidden field.
 */
#include "cloud/auth/ActionPage.h"

#include "cloud/http/Html.h"
#include "cloud/http/Url.h"

namespace velquor::cloud {

namespace {

std::string explain(const std::string& error) {
    if (error == "INVALID_OOB_CODE") return "This link is not valid, or it has been used already.";
    if (error == "EXPIRED_OOB_CODE") return "This link has expired. Ask for a new one in the game.";
    // Matched by prefix, so an error that carries more text after this word still gets the right
    // sentence.
    if (error.rfind("WEAK_PASSWORD", 0) == 0) return "Choose a password of at least 6 characters.";
    if (error == "TOO_MANY_ATTEMPTS_TRY_LATER") return "The server is busy. Try again in a minute.";
    return "Something went wrong on the server. Try again later.";
}

Response failed(const std::string& error) {
    return html_page(http::status::bad_request, "That did not work", "<p>" + html_escape(explain(error)) + "</p>");
}

// The form names no action, so the browser posts it to the address it was loaded from. Every value
// put into the page is escaped first.
Response reset_form(const std::string& code, const std::string& email, const std::string& note) {
    return html_page(http::status::ok, "Choose a new password",
                     (note.empty() ? "" : "<p>" + html_escape(note) + "</p>") + "<p>For " + html_escape(email) +
                         "</p><form method=\"post\"><input type=\"hidden\" name=\"mode\" value=\"resetPassword\">"
                         "<input type=\"hidden\" name=\"oobCode\" value=\"" +
                         html_escape(code) +
                         "\"><p><label>New password<br><input type=\"password\" name=\"newPassword\" minlength=\"6\" "
                         "autocomplete=\"new-password\" required></label></p><p><button type=\"submit\">Save</button></p></form>");
}

}  // namespace

void ActionPage::handle(const RequestContext& ctx, Reply reply) {
    if (ctx.path != "/__/auth/action" && ctx.path != "/emulator/action") return reply(html_page(http::status::not_found, "Not found", ""));
    bool post = ctx.request.method() == http::verb::post;
    if (!post && ctx.request.method() != http::verb::get)
        return reply(html_page(http::status::method_not_allowed, "Method not allowed", ""));
    // On a POST the query is ignored, even though the browser repeats it in the address; the
    // hidden fields supply mode and oobCode.
    auto params = parse_query(post ? std::string_view(ctx.request.body()) : ctx.query);
    if (!params) return reply(failed("INVALID_OOB_CODE"));
    std::string mode = query_value(*params, "mode").value_or("");
    std::string code = query_value(*params, "oobCode").value_or("");
    if (code.empty()) return reply(failed("INVALID_OOB_CODE"));

    // A POST with this mode falls through to the last line and is told that the link is not valid.
    if (mode == "verifyEmail" && !post) {
        return _actions.confirm_email(code, [reply](CodeOutcome out) {
            if (!out.error.empty()) return reply(failed(out.error));
            reply(html_page(http::status::ok, "Your e-mail is verified",
                            "<p>" + html_escape(out.email) + " is verified. You can go back to the game.</p>"));
        });
    }
    if (mode == "resetPassword") {
        auto new_password = query_value(*params, "newPassword");
        if (!new_password) {
            // The code is checked before the form appears, so a used or expired link is refused
            // before anyone types a password.
            auto check = _actions.check_reset_code(code);
            if (!check.error.empty()) return reply(failed(check.error));
            return reply(reset_form(code, check.email, ""));
        }
        // The callback may run after handle has returned, so it holds its own copies of reply and
        // code. A weak password brings the form back with the same code, ready for another try.
        return _actions.reset_password(code, *new_password, [reply, code](CodeOutcome out) {
            if (out.error.rfind("WEAK_PASSWORD", 0) == 0) return reply(reset_form(code, out.email, explain(out.error)));
            if (!out.error.empty()) return reply(failed(out.error));
            reply(html_page(http::status::ok, "Your password is changed", "<p>Sign in to the game with your new password.</p>"));
        });
    }
    reply(failed("INVALID_OOB_CODE"));
}

}  // namespace velquor::cloud
