/*
 * Builds HTTP responses, above all errors in the JSON forms that Google's APIs use. The JSON error
 * builders assemble an object and pass it to json_response, which serialises it and hands the text
 * to json_text_response for the headers; plain_error stands apart and sends text. The json type
 * here sorts its keys, so the order written below isn't the order sent.
 */
#include "cloud/http/GoogleErrors.h"

namespace velquor::cloud {

using nlohmann::json;

Response json_text_response(http::status status, std::string body) {
    Response res{status, 11};
    res.set(http::field::content_type, "application/json; charset=UTF-8");
    res.set(http::field::cache_control, "no-store");
    res.body() = std::move(body);
    return res;
}

// For text already held by a shared pointer; the headers must stay in step with the string
// overload.
Response json_text_response(http::status status, std::shared_ptr<const std::string> body) {
    Response res{status, 11};
    res.set(http::field::content_type, "application/json; charset=UTF-8");
    res.set(http::field::cache_control, "no-store");
    res.body().share(std::move(body));
    return res;
}

Response json_response(http::status status, const json& body) {
    // Replace invalid UTF-8 rather than throw: stored text is checked on the way in, this is a last guard.
    return json_text_response(status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The code is fixed at 400 and, unlike in google_error, there is no status member. The message
// appears both at the top and in the one-entry errors list.
Response auth_error(std::string_view message) {
    json body = {{"error",
                  {{"code", 400},
                   {"message", message},
                   {"errors", json::array({{{"message", message}, {"reason", "invalid"}, {"domain", "global"}}})}}}};
    return json_response(http::status::bad_request, body);
}

Response google_error(unsigned code, std::string_view status, std::string_view message, std::string_view reason) {
    json body = {{"error",
                  {{"code", code},
                   {"message", message},
                   {"errors", json::array({{{"message", message}, {"reason", reason}, {"domain", "global"}}})},
                   {"status", status}}}};
    // code serves as the HTTP status and as the number in the body, so the two can't differ.
    return json_response(static_cast<http::status>(code), body);
}

Response firestore_error(unsigned code, std::string_view status, std::string_view message) {
    json body = {{"error", {{"code", code}, {"message", message}, {"status", status}}}};
    return json_response(static_cast<http::status>(code), body);
}

Response body_too_large() { return google_error(413, "INVALID_ARGUMENT", "Request payload size exceeds the limit.", "badRequest"); }

// Unlike the JSON responses, this one sets no Cache-Control.
Response plain_error(http::status status, std::string_view text) {
    Response res{status, 11};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.body() = std::string(text) + "\n";
    return res;
}

}  // namespace velquor::cloud
