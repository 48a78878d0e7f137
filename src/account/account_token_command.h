#pragma once

#include "account/secrets.h"
#include "lib/command_dispatch.h"
#include "shell/task_runtime.h"

namespace qb::account {

// The page command `account_token`: reads the stored account token on the
// worker pool, never on the thread that delivers page calls (whatever lies
// at the token file's name must not freeze the window), and answers it as a
// JSON string, or null when none is stored. Returns at once. Any thread.
void start_account_token(CommandResponder respond, shell::TaskRuntime& runtime = shell::TaskRuntime::shared(),
                         SecretsLocation secrets = app_secrets());

}  // namespace qb::account
