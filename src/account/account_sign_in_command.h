#pragma once

#include <string>

#include "account/account_sign_in_flow.h"
#include "account/sign_in_handle.h"
#include "lib/command_dispatch.h"
#include "shell/task_runtime.h"

namespace qb::account {

// The page command `account_sign_in`: starts a command task on `runtime` that
// hands the flow to a blocking worker and answers the new token as a JSON
// string, or the failure's text. Returns at once. Any thread.
void start_account_sign_in(CommandResponder respond, shell::TaskRuntime& runtime = shell::TaskRuntime::shared(),
                           account::SignInHandle app = account::app_sign_in_handle(),
                           std::string base_url = built_in_account_base_url());

}  // namespace qb::account
