#pragma once

#include <string_view>

#include "account/sign_in_handle.h"
#include "google/google_token_flow.h"
#include "lib/command_dispatch.h"
#include "lib/result.h"
#include "shell/task_runtime.h"

namespace qb::google {

// Reads the page's `interactive` argument. Fails with the full argument error
// "invalid args `interactive` for command `google_token`: " and the reason.
// Arguments that are not JSON at all count as a raw octet payload; no arguments
// count as an empty object. Any thread.
Result<bool> read_interactive(std::string_view args_json);

// The page command `google_token`: starts a command task on `runtime` that reads
// the argument, hands the flow to a blocking worker and answers the GoogleToken
// as JSON or the failure's text. Returns at once. Any thread.
void start_google_token(std::string_view args_json, CommandResponder respond,
                        shell::TaskRuntime& runtime = shell::TaskRuntime::shared(),
                        account::SignInHandle app = account::app_sign_in_handle(),
                        GoogleEndpoints endpoints = GoogleEndpoints::built_in());

}  // namespace qb::google
