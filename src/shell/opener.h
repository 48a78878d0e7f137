#pragma once

#include <string_view>

#include "lib/result.h"

namespace qb::shell {

// The URL opener: hands an address to the desktop's default handler for its
// scheme (the default browser for http and https), never to the app window.
// Only mailto:, tel:, http: and https: addresses are in scope; any other is
// refused with a one-line failure. Any thread.
Status open_url(std::string_view url);

}  // namespace qb::shell
