/*
 * Tests command_dispatch and the command tasks behind it: which names it takes, that answers come
 * from a task-runtime thread, how google_token arguments are checked, how sign-out behaves under a
 * lock held by another process, and what a flow answers when its runtime shuts down. Replies reach
 * a responder called from another thread. Each test therefore waits on a promise that the
 * responder fulfils.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "account/account_token_command.h"
#include "account/sign_out_command.h"
#include "google/google_token_command.h"
#include "lib/command_dispatch.h"
#include "shell/task_runtime.h"
#include "standins/held_lock.h"
#include "standins/temp_folder.h"

namespace qb {
namespace {

// Calls the dispatcher and waits for the answer, which command tasks give from
// another thread.
std::optional<CommandReply> call(std::string_view name, std::string_view args) {
  // Held by shared_ptr so the responder copied into the task keeps the promise alive wherever it
  // is called.
  auto replied = std::make_shared<std::promise<CommandReply>>();
  auto future = replied->get_future();
  // A false return means the name was declined; the responder is then never called, so waiting on
  // the future would block for ever.
  if (!command_dispatch(name, args, [replied](CommandReply reply) { replied->set_value(std::move(reply)); })) {
    return std::nullopt;
  }
  return future.get();
}

class DeclinedName : public ::testing::TestWithParam<std::string> {};

TEST_P(DeclinedName, IsLeftToTheShellWithoutAnAnswer) {
  bool answered = false;
  // Each name is a near miss of a taken one: a change of case, a space, a separator, a length or a
  // kept NUL byte.
  EXPECT_FALSE(command_dispatch(GetParam(), "{}", [&](CommandReply) { answered = true; }));
  EXPECT_FALSE(answered);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeclinedName,
                         ::testing::Values("", "Google_token", "ACCOUNT_TOKEN", "account_token ", " account_token",
                                           "google_sign_ou", "account_sign", "google_token_", "account_sign_outs",
                                           "plugin:opener|open_url", "google-sign-out", "account_sign_Out",
                                           std::string("account_token\0", 14)));

TEST(Dispatch, TokenCommandsIgnoreTheirArgumentsAndAnswerNullWithNothingStored) {
  // Nothing is stored in this process: no token, and removals write nothing.
  for (const char* name : {"account_token", "google_sign_out", "account_sign_out"}) {
    for (const char* args : {"", "{}", R"({"x":1})", "not json"}) {
      const auto reply = call(name, args);
      ASSERT_TRUE(reply.has_value()) << name;
      EXPECT_TRUE(reply->ok) << name;
      EXPECT_EQ(reply->body, "null") << name;
    }
  }
}

// The token file is read away from the thread that delivers page calls (the
// window's): whatever lies at its name cannot hold that thread.
TEST(Dispatch, AccountTokenIsReadOnAnotherThreadAndAnswersTheStoredToken) {
  using Answer = std::pair<CommandReply, std::thread::id>;
  const auto answer_of = [](const std::function<void(CommandResponder)>& start) {
    auto replied = std::make_shared<std::promise<Answer>>();
    start([replied](CommandReply reply) { replied->set_value({std::move(reply), std::this_thread::get_id()}); });
    return replied->get_future().get();
  };
  const Answer dispatched =
      answer_of([](CommandResponder respond) { command_dispatch("account_token", "{}", std::move(respond)); });
  EXPECT_NE(dispatched.second, std::this_thread::get_id());
  EXPECT_EQ(dispatched.first.body, "null");

  standins::TempFolder temp;
  const auto at = standins::secrets_in(temp.path());
  // The quote in the stored value shows that the answer is a JSON string with the quote escaped.
  ASSERT_TRUE(account::secrets_set(account::kAccountKey, "tok\"1", at).ok());
  const Answer stored = answer_of([&](CommandResponder respond) {
    account::start_account_token(std::move(respond), shell::TaskRuntime::shared(), at);
  });
  EXPECT_NE(stored.second, std::this_thread::get_id());
  EXPECT_TRUE(stored.first.ok);
  EXPECT_EQ(stored.first.body, R"("tok\"1")");
}

// A sign-out waits for the token file's lock, which another process may keep:
// it runs away from the thread that delivers page calls and answers the
// usual failure text once its bound has passed.
TEST(Dispatch, ASignOutWaitsForAHeldLockOnAnotherThreadAndFailsAtItsBound) {
  standins::TempFolder temp;
  auto at = standins::secrets_in(temp.path());
  // The 300 ms bound keeps the failing sign-outs short; HeldLock lets go by itself only after 90
  // seconds.
  at.lock_bound = std::chrono::milliseconds(300);
  ASSERT_TRUE(account::secrets_set(account::kAccountKey, "a", at).ok());
  ASSERT_TRUE(account::secrets_set(account::kGoogleDriveKey, "g", at).ok());
  using Answer = std::pair<CommandReply, std::thread::id>;
  const auto sign_out = [&](std::string_view key) {
    auto replied = std::make_shared<std::promise<Answer>>();
    account::start_sign_out(
        key,
        [replied](CommandReply reply) {
          replied->set_value({std::move(reply), std::this_thread::get_id()});
        },
        shell::TaskRuntime::shared(), at);
    return replied->get_future();
  };
  {
    // HeldLock's constructor returns only once the child process holds the lock, so both sign-outs
    // below meet it already taken.
    standins::HeldLock other(temp.path() / "secrets.lock");
    ASSERT_TRUE(other.held());
    auto account = sign_out(account::kAccountKey);
    auto google = sign_out(account::kGoogleDriveKey);
    // Both sign-outs were started before either answer is awaited, so they wait on the lock at the
    // same time.
    for (auto* pending : {&account, &google}) {
      const Answer answer = pending->get();
      EXPECT_NE(answer.second, std::this_thread::get_id());
      EXPECT_FALSE(answer.first.ok);
      EXPECT_EQ(answer.first.body, "timed out");
    }
    // Neither sign-out that timed out changed the file: both keys are still there.
    EXPECT_EQ(standins::read_file(temp.path() / "secrets.json"), R"({"account":"a","google-drive":"g"})");
  }
  // Leaving the block closes HeldLock's release pipe and reaps the child, freeing the lock, so
  // both removals succeed, answer null and leave an empty object.
  EXPECT_EQ(sign_out(account::kAccountKey).get().first.body, "null");
  EXPECT_EQ(sign_out(account::kGoogleDriveKey).get().first.body, "null");
  EXPECT_EQ(standins::read_file(temp.path() / "secrets.json"), "{}");
}

struct ArgumentCase {
  std::string args;
  std::string reason;
};

class GoogleTokenArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(GoogleTokenArguments, AreRejectedWordForWordWithoutRunningTheFlow) {
  const auto reply = call("google_token", GetParam().args);
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->ok);
  // Each argument fault gives a fixed reason, prefixed with the argument's and the command's
  // names.
  EXPECT_EQ(reply->body, "invalid args `interactive` for command `google_token`: " + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoogleTokenArguments,
    ::testing::Values(
        ArgumentCase{"", "command google_token missing required key interactive"},
        ArgumentCase{"{}", "command google_token missing required key interactive"},
        ArgumentCase{R"({"Interactive":true})", "command google_token missing required key interactive"},
        ArgumentCase{R"({"interactive":"true"})", "invalid type: string \"true\", expected a boolean"},
        ArgumentCase{R"({"interactive":1})", "invalid type: integer `1`, expected a boolean"},
        ArgumentCase{R"({"interactive":null})", "invalid type: null, expected a boolean"},
        ArgumentCase{
            "\x01\x02",
            "command google_token expected a value for key interactive but the IPC call used a bytes payload"}));

TEST(Dispatch, GoogleTokenWithInteractiveFalseRunsTheFlow) {
  standins::clear_proxy_environment();
  // Extra keys are ignored once interactive is a boolean; the flow then runs and, with nothing
  // stored in this process, answers "needs sign-in".
  const auto reply = call("google_token", R"({"interactive":false,"other":[1]})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->body, "needs sign-in");
}

TEST(Dispatch, RuntimeShuttingDownUnderAWaitingFlowAnswersCancelled) {
  // The flow outlives the runtime and this test's frame: what it touches is shared.
  struct Browser {
    std::promise<void> asked;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
  };
  auto browser = std::make_shared<Browser>();
  auto runtime = std::make_unique<shell::TaskRuntime>(1);
  // The opener signals that the flow reached the browser step, then blocks until released, so the
  // runtime is destroyed while the task is inside it.
  account::SignInHandle app{[browser](std::string_view) -> Status {
                              browser->asked.set_value();
                              browser->released.wait();
                              return fail("closed");
                            },
                            standins::secrets_not_ready(),
                            {}};
  auto replied = std::make_shared<std::promise<CommandReply>>();
  google::start_google_token(R"({"interactive":true})", [replied](CommandReply r) { replied->set_value(std::move(r)); },
                             *runtime, app);
  browser->asked.get_future().get();
  runtime.reset();
  // The reply is awaited before the opener is released, so it must come from the shutdown and not
  // from the opener's "closed" failure.
  const CommandReply reply = replied->get_future().get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "task 2 was cancelled");
  // Releasing last lets the opener's thread return; the shared Browser keeps both promises alive
  // for it.
  browser->release.set_value();
}

}  // namespace
}  // namespace qb
