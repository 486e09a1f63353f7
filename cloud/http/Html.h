#pragma once
// Text for the few HTML pages the server makes itself (the outbox and the action page).
#include <string>
#include <string_view>

#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

std::string html_escape(std::string_view text);
// A complete page around `body_html`, sent with a policy that allows no script and no outside resource.
Response html_page(http::status status, std::string_view title, const std::string& body_html);

}  // namespace velquor::cloud
