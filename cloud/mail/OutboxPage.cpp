/*
 * Builds an HTML table of mail files, rescanning the directory on each request. The handler turns
 * away unwanted requests, picks files by name, has the header reader extract four fields from
 * each, and escapes them into the page.
 */
#include "cloud/mail/OutboxPage.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "cloud/http/Html.h"

namespace velquor::cloud {

namespace {

constexpr size_t MAX_LISTED = 200;

struct Listed {
    std::string to, subject, date, link;
};

Listed read_headers(const std::filesystem::path& file) {
    Listed m;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // getline strips only the newline, so with CRLF the blank line ending the headers would
        // still hold a carriage return and the body would be parsed too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        auto take = [&](std::string_view name, std::string& into) {
            // Matches case-sensitively at the line's start; a repeated header overwrites the
            // earlier value.
            if (line.rfind(name, 0) == 0) into = line.substr(name.size());
        };
        take("To: ", m.to);
        take("Subject: ", m.subject);
        take("Date: ", m.date);
        take("X-Velquor-Link: ", m.link);
    }
    return m;
}

}  // namespace

void OutboxPage::handle(const RequestContext& ctx, Reply reply) {
    if (!ctx.from_local_operator() || ctx.path != "/outbox") return reply(html_page(http::status::not_found, "Not found", ""));
    if (ctx.request.method() != http::verb::get && ctx.request.method() != http::verb::head)
        return reply(html_page(http::status::method_not_allowed, "Method not allowed", ""));
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A directory that cannot be opened sets ec and yields no entries, so the page reports no
    // mail.
    for (const auto& entry : std::filesystem::directory_iterator(_dir, ec))
        if (entry.path().extension() == ".eml") files.push_back(entry.path());
    // Reverse iterators sort paths descending, so newest first depends on names that sort by time.
    // Must precede the cut below, which keeps the front.
    std::sort(files.rbegin(), files.rend());
    if (files.size() > MAX_LISTED) files.resize(MAX_LISTED);
    std::string body = "<p>Mail this server wrote to " + html_escape(_dir.string()) +
                       " instead of sending it (start it with --smtp-url to send mail).</p>";
    if (files.empty()) {
        body += "<p>No mail yet.</p>";
    } else {
        body += "<table><tr><th>Date</th><th>To</th><th>Subject</th><th>Link</th></tr>";
        for (const auto& f : files) {
            auto m = read_headers(f);
            body += "<tr><td>" + html_escape(m.date) + "</td><td>" + html_escape(m.to) + "</td><td>" + html_escape(m.subject) +
                    "</td><td>" + (m.link.empty() ? "" : "<a href=\"" + html_escape(m.link) + "\">open</a>") + "</td></tr>";
        }
        body += "</table>";
    }
    reply(html_page(http::status::ok, "Outbox", body));
}

}  // namespace velquor::cloud
