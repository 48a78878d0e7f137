#pragma once

#include <string_view>

#include "account/secrets.h"
#include "lib/command_dispatch.h"
#include "shell/task_runtime.h"

namespace qb::account {

// The page commands `google_sign_out` and `account_sign_out`: removes `key`
// from the token file, which also ends the flows of that key still out (see
// secrets_remove), and answers null, or the removal's one line of failure
// text ("timed out" when another process keeps the file's lock past the
// bound). The removal waits for that lock, so it runs on a blocking worker of
// the runtime, never on the thread that delivers page calls: the window goes
// on answering meanwhile. Returns at once. Any thread.
void start_sign_out(std::string_view key, CommandResponder respond,
                    shell::TaskRuntime& runtime = shell::TaskRuntime::shared(),
                    SecretsLocation secrets = app_secrets());

}  // namespace qb::account
