/*
 * Builds the JSON text and error wording that service replies and page answers share. It quotes
 * strings, names parsed values the way type errors show them, and parses a reply body into an
 * object while refusing a repeated declared field. The parse watches top-level keys through a
 * callback. It then turns the reader's exceptions and wrong shapes into Failure messages built by
 * the helpers below.
 */
#include "lib/json_text.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace qb {

std::string json_quote(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    const auto octet = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (octet < 0x20) {
          out += "\\u00";
          out.push_back(hex[octet >> 4]);
          out.push_back(hex[octet & 0x0f]);
        } else {
          // Octets from 0x20 up are copied unchanged, including 0x7F and every octet of a
          // multi-byte UTF-8 sequence.
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::string:
      return "string " + json_quote(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::array:
      return "sequence";
    // Any other kind of value is named just "value".
    default:
      return "value";
  }
}

Result<nlohmann::json> parse_reply_object(std::string_view body, std::initializer_list<std::string_view> fields) {
  // The reader keeps the last of repeated members silently; a reply that gives
  // one of the record's own fields twice is ambiguous and is refused instead.
  // Members the record does not declare are ignored, and so are their repeats.
  std::set<std::string, std::less<>> seen;
  std::string repeated;
  const nlohmann::json::parser_callback_t watch = [&](int depth, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    // Depth 1 is the outermost object's own members; only the first repeat is kept, and later ones
    // change nothing.
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && repeated.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      const bool declared = std::find(fields.begin(), fields.end(), std::string_view(key)) != fields.end();
      if (declared && !seen.insert(key).second) repeated = key;
    }
    // Returning true keeps every value, so the watch never alters what is parsed.
    return true;
  };
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(body, watch);
  } catch (const nlohmann::json::parse_error& error) {
    // Drop the reader's "[json.exception.parse_error.N] " tag; keep its words, line and column.
    std::string_view text = error.what();
    if (const auto tag_end = text.find("] "); text.starts_with("[json.exception.") && tag_end != text.npos) {
      text.remove_prefix(tag_end + 2);
    }
    return fail(std::string(text));
  }
  if (!repeated.empty()) return fail("duplicate field `" + repeated + "`");
  // A top-level array such as "[1]" fails as "invalid type: sequence, expected a JSON object".
  if (!value.is_object()) return fail(invalid_type_text(value, "a JSON object"));
  return value;
}

std::string missing_field_text(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

}  // namespace qb
