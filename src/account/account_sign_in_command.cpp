/*
 * Runs the account_sign_in page command. An outer task on the runtime hands the sign-in flow to a
 * blocking worker, and the page is answered through one shared responder, either with the flow's
 * outcome or with the task's cancellation text.
 */
#include "account/account_sign_in_command.h"

#include <memory>

#include "lib/json_text.h"

namespace qb::account {

void start_account_sign_in(CommandResponder respond, shell::TaskRuntime& runtime, account::SignInHandle app,
                           std::string base_url) {
  // The responder must be called exactly once, from whichever path ends the call.
  auto answer = std::make_shared<CommandResponder>(std::move(respond));
  // The task captures runtime by reference, so the runtime must outlive it.
  runtime.spawn(
      [&runtime, answer, app = std::move(app), base_url = std::move(base_url)]() mutable {
        runtime.spawn_blocking<std::string>(
            [app = std::move(app), base_url = std::move(base_url)] { return account_sign_in_flow(app, base_url); },
            [answer](Result<std::string> token) {
              // A token is answered as a JSON string with the ok flag true. A failure answers its
              // text with the flag false.
              if (token) {
                (*answer)({true, json_quote(token.value())});
              } else {
                (*answer)({false, token.error()});
              }
            });
      },
      [answer](std::string cancelled) {
        (*answer)({false, std::move(cancelled)});
      });
}

}  // namespace qb::account
