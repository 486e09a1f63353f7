#pragma once
// Answers in the shapes Google's front ends use, so that clients written for Firebase read ours unchanged.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

Response json_response(http::status status, const nlohmann::json& body);
Response json_text_response(http::status status, std::string body);
// The same with a body shared, not copied (a cached answer).
Response json_text_response(http::status status, std::shared_ptr<const std::string> body);

// Identity Toolkit and Secure Token: HTTP 400, an errors array, no status key. `message` is the code,
// optionally followed by " : detail".
Response auth_error(std::string_view message);

// The front end's own errors (missing API key, malformed JSON, unknown path): an errors array and a status.
Response google_error(unsigned code, std::string_view status, std::string_view message, std::string_view reason);

// Firestore: {"error":{"code","message","status"}} with no errors array.
Response firestore_error(unsigned code, std::string_view status, std::string_view message);

Response body_too_large();
Response plain_error(http::status status, std::string_view text);

}  // namespace velquor::cloud
