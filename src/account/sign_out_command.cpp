#include "account/sign_out_command.h"

#include <string>
#include <utility>

namespace qb::account {

void start_sign_out(std::string_view key, CommandResponder respond, shell::TaskRuntime& runtime,
                    SecretsLocation secrets) {
  runtime.spawn_blocking<Unit>(
      [key = std::string(key), secrets = std::move(secrets)] { return secrets_remove(key, secrets); },
      // Runs exactly once: with the removal's outcome, or with the runtime's
      // "task N was cancelled" when it shuts down first.
      [respond = std::move(respond)](Status removed) {
        if (removed) {
          respond({true, "null"});
        } else {
          respond({false, removed.error()});
        }
      });
}

}  // namespace qb::account
