/*
 * Assembles the running application's sign-in handle; its loopback limits stay value-initialized.
 */
#include "account/sign_in_handle.h"

#include "shell/opener.h"

namespace qb::account {

SignInHandle app_sign_in_handle() {
  return SignInHandle{[](std::string_view url) { return qb::shell::open_url(url); }, app_secrets(), {}};
}

}  // namespace qb::account
