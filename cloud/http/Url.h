#pragma once
// Percent-decoding and query strings, as the Google REST front ends read them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquor::cloud {

// Decodes %XX escapes; with plus_is_space, '+' becomes ' ' (form bodies and query strings).
// Gives nothing for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);
std::string percent_encode(std::string_view text);

// The pairs of a query string or form body in order, repeated names kept (updateMask.fieldPaths repeats).
using QueryParams = std::vector<std::pair<std::string, std::string>>;
std::optional<QueryParams> parse_query(std::string_view query);

// The first value of a name, if any.
std::optional<std::string> query_value(const QueryParams& params, std::string_view name);
std::vector<std::string> query_values(const QueryParams& params, std::string_view name);

// Splits a request target into path and query (without the '?').
std::pair<std::string_view, std::string_view> split_target(std::string_view target);

}  // namespace velquor::cloud
