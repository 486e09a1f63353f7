/*
 * Builds small self-contained HTML pages: html_page sets the headers, then joins fixed markup, the
 * title and the caller's body into one string. The title goes through html_escape, but body_html
 * is inserted as it stands, so callers must escape outside text before putting it there.
 */
#include "cloud/http/Html.h"

namespace velquor::cloud {

// Works in one pass over the input, so the ampersand of a replacement is not escaped again. Both
// kinds of quote are replaced, which lets the result stand inside a quoted attribute too.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

Response html_page(http::status status, std::string_view title, const std::string& body_html) {
    // 11 means HTTP/1.1; the session replaces it with the request's version when sending.
    Response res{status, 11};
    res.set(http::field::content_type, "text/html; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    // The page carries its own style block, which browsers would ignore without 'unsafe-inline'.
    // Forms may submit only to the page's own origin.
    res.set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    // Links with codes in them must not leak through a Referer header.
    res.set("Referrer-Policy", "no-referrer");
    res.set("X-Content-Type-Options", "nosniff");
    // No Content-Length is set here: the session calls prepare_payload when that field is missing.
    res.body() =
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\"><title>" +
        html_escape(title) +
        "</title><style>body{font-family:system-ui,sans-serif;background:#101010;color:#eee;max-width:40rem;"
        "margin:2rem auto;padding:0 1rem;font-size:16px}a{color:#8cf}input,button{font-size:16px;padding:.6rem;"
        "border-radius:8px;border:1px solid #555;background:#181818;color:#eee;min-height:44px}table{width:100%;"
        "border-collapse:collapse}td,th{border-bottom:1px solid #333;padding:.4rem;text-align:left}"
        // Long addresses break rather than push the page sideways; on a phone each mail is a block of its
        // own lines, its link a button a thumb can take.
        "body{overflow-wrap:anywhere}td a{display:inline-block;white-space:nowrap;padding:.6rem 1rem;border:1px solid #555;"
        "border-radius:8px}"
        "@media (max-width:40rem){table,tbody,tr,td{display:block}tr:first-child{display:none}"
        "tr{border-bottom:1px solid #333;padding:.5rem 0}td{border:0;padding:.15rem 0}}</style>"
        "</head><body><h1>" +
        html_escape(title) + "</h1>" + body_html + "</body></html>\n";
    return res;
}

}  // namespace velquor::cloud
