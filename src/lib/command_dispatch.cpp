/*
 * Routes a page command by name to the routine that starts it and passes the responder along; an
 * unknown name returns false without touching the responder.
 */
#include "lib/command_dispatch.h"

#include "account/account_sign_in_command.h"
#include "account/account_token_command.h"
#include "account/secrets.h"
#include "account/sign_out_command.h"
#include "google/google_token_command.h"

namespace qb {

bool command_dispatch(std::string_view name, std::string_view args_json, CommandResponder respond) {
  // Names are matched whole and byte for byte; the length picks the candidates.
  switch (name.size()) {
    // "google_token" is the only 12-character name, and its JSON arguments are handed on unparsed
    // here.
    case 12:
      if (name == "google_token") {
        google::start_google_token(args_json, std::move(respond));
        return true;
      }
      return false;
    case 13:
      if (name == "account_token") {
        // Arguments are ignored.
        account::start_account_token(std::move(respond));
        return true;
      }
      return false;
    case 15:
      if (name == "google_sign_out") {
        // Both sign-out commands share one routine and differ only in the key they pass.
        account::start_sign_out(account::kGoogleDriveKey, std::move(respond));
        return true;
      }
      // Two names have 15 characters, so this case compares both.
      if (name == "account_sign_in") {
        account::start_account_sign_in(std::move(respond));
        return true;
      }
      return false;
    case 16:
      if (name == "account_sign_out") {
        account::start_sign_out(account::kAccountKey, std::move(respond));
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace qb
