/*
 * Checks an address against the opener's scope in two passes: any space, control or DEL byte
 * refuses it, then its scheme, lowercased, picks the rule.
 */
#include "shell/opener_scope.h"

#include <array>
#include <cctype>
#include <string>

namespace qb::shell {

bool url_in_opener_scope(std::string_view url) {
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme;
  for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
  return false;
}

}  // namespace qb::shell
