#include "account/account_token_command.h"

#include <memory>
#include <utility>

#include "lib/json_text.h"

namespace qb::account {

void start_account_token(CommandResponder respond, shell::TaskRuntime& runtime, SecretsLocation secrets) {
  // The responder must be called exactly once, from whichever path ends the call.
  auto answer = std::make_shared<CommandResponder>(std::move(respond));
  runtime.spawn(
      [answer, secrets = std::move(secrets)] {
        // Reading the token file never fails: anything unreadable is no token.
        auto token = secrets_get(kAccountKey, secrets);
        (*answer)({true, token ? json_quote(*token) : "null"});
      },
      [answer](std::string cancelled) {
        (*answer)({false, std::move(cancelled)});
      });
}

}  // namespace qb::account
