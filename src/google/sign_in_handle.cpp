/*
 * Builds the application's sign-in handle, with URLs opened through the shell's opener and the
 * account's app secrets.
 */
#include "google/sign_in_handle.h"

#include "shell/opener.h"

namespace qb::google {

SignInHandle app_sign_in_handle() {
  return SignInHandle{[](std::string_view url) { return qb::shell::open_url(url); }, account::app_secrets(), {}};
}

}  // namespace qb::google
