#pragma once

#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace qb {

// Writes `text` as a JSON string, quotes included, with the one escape set that
// the token file, the page answers and the account exchange body share: `"` and
// `\` escaped, \b \t \n \f \r as two-character escapes, every other control
// character below U+0020 as \u00xx (lower-case hex), everything else as it is.
// Any thread.
std::string json_quote(std::string_view text);

// Names a parsed JSON value the way the reader's type errors show it, such as
// `string "true"`, `integer 1` or `null`. Any thread.
std::string describe_json_value(const nlohmann::json& value);

// Parses a service's reply body that must be one JSON object in which each of
// the record's `fields` is given at most once; members the record does not
// declare are ignored, repeated or not. Fails with the reader's message (with
// line and column for a syntax error), "duplicate field `name`" or "invalid
// type: ..., expected a JSON object". Any thread.
Result<nlohmann::json> parse_reply_object(std::string_view body, std::initializer_list<std::string_view> fields);

// "missing field `name`" / "invalid type: <found>, expected <what>".
std::string missing_field_text(std::string_view name);
std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);

}  // namespace qb
