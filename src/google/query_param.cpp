/*
 * Pulls one named value out of a URL query string, decoding percent escapes and accepting only
 * values that decode to valid UTF-8.
 */
#include "google/query_param.h"

#include "google/utf8.h"

namespace qb::google {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow the percent sign; a trailing "%" or "%4" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For example "%2F" gives 2*16+15 = 47, the slash.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = query.find('&', start);
    const std::string_view piece = query.substr(start, end == std::string_view::npos ? query.npos : end - start);
    const std::size_t equals = piece.find('=');
    // Names are compared before decoding, and a piece without "=" never matches.
    if (equals != std::string_view::npos && piece.substr(0, equals) == name) {
      std::string value = percent_decode(piece.substr(equals + 1));
      // An invalid value is skipped and the search goes on, so a later repeat of the same name can
      // still be returned.
      if (valid_utf8(value)) return value;
    }
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace qb::google
