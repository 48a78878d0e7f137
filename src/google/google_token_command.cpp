/*
 * Serves the page's google_token command. start_google_token reads the interactive flag on a
 * command task and hands the blocking flow to a worker. It answers through one shared responder,
 * so the argument error, the flow's outcome and the runtime's cancellation each end the call
 * through the same object.
 */
#include "google/google_token_command.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/json_text.h"

namespace qb::google {

Result<bool> read_interactive(std::string_view args_json) {
  auto argument_error = [](std::string reason) {
    return fail("invalid args `interactive` for command `google_token`: " + std::move(reason));
  };
  nlohmann::json args = nlohmann::json::object();
  // Empty arguments stay an empty object, so they fail below as the missing key.
  if (!args_json.empty()) {
    args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) {
      return argument_error(
          "command google_token expected a value for key interactive but the IPC call used a bytes payload");
    }
  }
  // A JSON array or number counts as the missing key, just like an object without it.
  const auto member = args.is_object() ? args.find("interactive") : args.end();
  if (!args.is_object() || member == args.end()) {
    return argument_error("command google_token missing required key interactive");
  }
  if (!member->is_boolean()) return argument_error(qb::invalid_type_text(*member, "a boolean"));
  return member->get<bool>();
}

void start_google_token(std::string_view args_json, CommandResponder respond, shell::TaskRuntime& runtime,
                        account::SignInHandle app, GoogleEndpoints endpoints) {
  // The responder must be called exactly once, from whichever path ends the call.
  auto answer = std::make_shared<CommandResponder>(std::move(respond));
  runtime.spawn(
      [&runtime, args = std::string(args_json), answer, app = std::move(app),
       endpoints = std::move(endpoints)]() mutable {
        auto interactive = read_interactive(args);
        if (!interactive) {
          (*answer)({false, interactive.error()});
          return;
        }
        // The flow can wait minutes on the browser, so it leaves the command task. runtime is
        // captured by reference and must outlive both tasks.
        runtime.spawn_blocking<GoogleToken>(
            [app = std::move(app), endpoints = std::move(endpoints), wanted = interactive.value()] {
              return google_token_flow(app, wanted, endpoints);
            },
            [answer](Result<GoogleToken> token) {
              // Success answers the token as JSON text, such as
              // {"access_token":...,"expires_in":3600}.
              if (token) {
                (*answer)({true, google_token_json(token.value())});
              } else {
                (*answer)({false, token.error()});
              }
            });
      },
      [answer](std::string cancelled) {
        (*answer)({false, std::move(cancelled)});
      });
}

}  // namespace qb::google
