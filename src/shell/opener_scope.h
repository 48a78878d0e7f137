#pragma once

#include <string_view>

namespace qb::shell {

// The URL opener's scope: the patterns "mailto:*", "tel:*", "http://*" and
// "https://*". The scheme compares without regard to case, as URL schemes do;
// an address with white space or control characters is outside the scope, so
// nothing the handler might split into arguments gets through. Any thread.
bool url_in_opener_scope(std::string_view url);

}  // namespace qb::shell
