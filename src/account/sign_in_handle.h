#pragma once

#include <functional>
#include <string_view>

#include "account/secrets.h"
#include "lib/result.h"
#include "net/loopback.h"

namespace qb::account {

// Opens an address in the user's default browser, or fails with its own text.
using UrlOpener = std::function<Status(std::string_view url)>;

// What the browser sign-in flows reach of the application: the shell's URL
// opener, the token file and the loopback wait's limits. Tests put a stand-in
// browser and a folder of their own in it.
struct SignInHandle {
  UrlOpener open_url;
  SecretsLocation secrets;
  net::LoopbackLimits loopback;
};

// The running application's handle: the shell's URL opener and the token file
// in the application-data folder.
SignInHandle app_sign_in_handle();

}  // namespace qb::account
