#include "cloud/json_body.h"

#include <algorithm>

namespace velquor::cloud {

using nlohmann::json;

namespace {
struct TooDeep {};
}  // namespace

JsonBody parse_json_body(std::string_view text) {
  JsonBody out;
  try {
    json::parser_callback_t limit = [](int depth, json::parse_event_t, json&) {
      if (depth > MAX_JSON_DEPTH) throw TooDeep{};
      return true;
    };
    out.value = json::parse(text.begin(), text.end(), limit, true, false);
  } catch (const TooDeep&) {
    out.value.reset();
    out.error = "Invalid JSON payload received. Nesting too deep.";
  } catch (const json::exception& e) {
    out.value.reset();
    out.error = "Invalid JSON payload received. " + std::string(e.what()).substr(0, 160);
  }
  return out;
}

std::string media_type(const Request& request) {
  auto it = request.find(http::field::content_type);
  if (it == request.end()) return "";
  std::string v(it->value());
  v = v.substr(0, v.find(';'));
  v.erase(std::remove_if(v.begin(), v.end(), [](unsigned char c) { return std::isspace(c); }), v.end());
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  return v;
}

}  // namespace velquor::cloud
