#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "shell/ending_signals.h"
#include "shell/opener.h"
#include "shell/opener_scope.h"

namespace qb::shell {

Status open_url(std::string_view url) {
  if (!url_in_opener_scope(url)) return fail("not allowed to open url " + std::string(url));
  const std::string uri(url);
  GError* error = nullptr;
  bool launched = false;
  {
    // The browser is the user's, not part of the program: it ends by these
    // signals as it would have if the user had started it.
    const EndingSignalsUnheld unheld;
    launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  }
  if (!launched) {
    std::string message = "failed to open url: ";
    message += error != nullptr ? error->message : "no handler";
    g_clear_error(&error);
    return fail(std::move(message));
  }
  return ok_status();
}

}  // namespace qb::shell
