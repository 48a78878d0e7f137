/*
 * Walks the query's pieces in order and returns the first match whose decoded value is valid
 * UTF-8.
 */
#include "net/query_param.h"

#include "lib/percent_decode.h"
#include "net/utf8.h"

namespace qb::net {
std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = query.find('&', start);
    const std::string_view piece = query.substr(start, end == std::string_view::npos ? query.npos : end - start);
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && piece.substr(0, equals) == name) {
      std::string value = qb::percent_decode(piece.substr(equals + 1));
      // An invalid value does not end the search: a later piece with the same key can still match.
      if (valid_utf8(value)) return value;
    }
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace qb::net
