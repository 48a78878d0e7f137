#include <gtest/gtest.h>

#include <future>
#include <string>

#include "account/account_sign_in_command.h"
#include "account/account_sign_in_flow.h"
#include "account/secrets.h"
#include "net/query_param.h"
#include "net/random_text.h"
#include "shell/task_runtime.h"
#include "standins/browser.h"
#include "standins/post_endpoint.h"
#include "standins/temp_folder.h"

namespace qb::account {
namespace {

class AccountSignIn : public ::testing::Test {
 protected:
  AccountSignIn() { standins::clear_proxy_environment(); }

  standins::TempFolder temp;
  standins::PostEndpoint service{standins::kAccountExchangePath};
  standins::Browser browser;
  account::SignInHandle app{browser.opener(), standins::secrets_in(temp.path() / "data"), {}};

  std::string stored() { return secrets_get("account", app.secrets).value_or("<none>"); }
};

TEST_F(AccountSignIn, ApprovedSignInExchangesTheCodeStoresAndAnswersTheToken) {
  // The token holds an escaped quote and a slash, so the checks below see it JSON-encoded in the
  // reply but raw in the store.
  service.reply_with(200, R"({"token":"qb_\"tok/1","user":{"id":"u1"}})");
  // The code is percent-encoded in the redirect; the exchange body checked further down carries it
  // decoded as one/time+code, with the plus sign kept.
  browser.approve_with("one%2Ftime+code");
  std::promise<CommandReply> replied;
  shell::TaskRuntime runtime(2);  // joined before the promise goes away
  start_account_sign_in([&](CommandReply reply) { replied.set_value(std::move(reply)); }, runtime, app,
                        service.origin());
  const CommandReply reply = replied.get_future().get();
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(reply.body, R"("qb_\"tok/1")");
  EXPECT_EQ(stored(), "qb_\"tok/1");
  EXPECT_NE(browser.reply().find(std::string(kAccountSignedInMessage)), std::string::npos);

  const auto opened = browser.opened();
  ASSERT_EQ(opened.size(), 1U);
  const std::string query = opened[0].substr(opened[0].find('?') + 1);
  const std::string state = net::query_param(query, "state").value_or("");
  const std::string challenge = net::query_param(query, "challenge").value_or("");
  const unsigned port = standins::port_of_opened(opened[0]);
  EXPECT_GE(port, 1024U);
  EXPECT_EQ(state.size(), 22U);
  // 43 characters is the unpadded base64url length of a 32-byte SHA-256 digest, matching the
  // pkce_challenge check below.
  EXPECT_EQ(challenge.size(), 43U);
  EXPECT_EQ(opened[0],
            service.origin() + "/?desktop=" + std::to_string(port) + "&state=" + state + "&challenge=" + challenge);

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].content_type, "application/json; charset=utf-8");
  EXPECT_EQ(requests[0].headers.count("Cookie"), 0U);
  EXPECT_EQ(requests[0].headers.count("Authorization"), 0U);
  const std::string& body = requests[0].body;
  const std::string verifier_start = "\"verifier\": \"";
  const auto at = body.find(verifier_start);
  ASSERT_NE(at, std::string::npos) << body;
  // The verifier is taken as the 64 characters after its key; if the real one were longer or
  // shorter, the whole-body comparison below would fail.
  const std::string verifier = body.substr(at + verifier_start.size(), 64);
  EXPECT_EQ(net::pkce_challenge(verifier), challenge);
  // The body is pretty-printed with a two-space indent and holds only the code and the verifier.
  EXPECT_EQ(body, "{\n  \"code\": \"one/time+code\",\n  \"verifier\": \"" + verifier + "\"\n}");
}

struct FailureCase {
  int status;
  std::string body;
  std::string text;
};

class AccountExchangeFailure : public AccountSignIn, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AccountExchangeFailure, FailsWithItsTextAndStoresNothing) {
  // Storing another key first means the token file already exists, yet the account key must still
  // be absent after the failed exchange.
  ASSERT_TRUE(secrets_set("google-drive", "g", app.secrets).ok());
  service.reply_with(GetParam().status, GetParam().body);
  browser.approve_with("c");
  const auto token = account_sign_in_flow(app, service.origin());
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), GetParam().text);
  EXPECT_EQ(stored(), "<none>");
}

// Non-2xx statuses fail on the status alone, even when the body holds a token. 200 replies fail
// with the parser's text for a token that is missing, of the wrong type or given twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountExchangeFailure,
    ::testing::Values(FailureCase{401, R"({"token":"t"})", "sign-in failed: HTTP status 401"},
                      FailureCase{400, "{}", "sign-in failed: HTTP status 400"},
                      FailureCase{200, R"({"user":"u"})", "missing field `token`"},
                      FailureCase{200, R"({"token":7})", "invalid type: integer `7`, expected a string"},
                      FailureCase{200, R"({"token":"a","token":"b"})", "duplicate field `token`"}));

TEST_F(AccountSignIn, RedirectWithoutCodeShowsTheCancelledPageAndSendsNothing) {
  // The redirect carries the state but no code, which the flow answers as "cancelled" without
  // contacting the service.
  browser.behave([](const std::string& state) -> std::optional<std::string> { return "state=" + state; });
  const auto token = account_sign_in_flow(app, service.origin());
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "cancelled");
  EXPECT_NE(browser.reply().find("Sign-in was cancelled. You can close this tab."), std::string::npos);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(AccountSignIn, UnreachableServiceFailsWithTheSendingPrefix) {
  browser.approve_with("c");
  // Port 1 on loopback is expected to refuse the connection. Only the prefix is fixed, since the
  // rest is the transport's own text.
  const auto token = account_sign_in_flow(app, "http://127.0.0.1:1");
  ASSERT_FALSE(token.ok());
  EXPECT_TRUE(token.error().starts_with("sign-in failed: ")) << token.error();
  EXPECT_EQ(stored(), "<none>");
}

TEST(AccountTokenResponse, OnlyTheTokenMustBeGivenOnce) {
  // Repeated other fields, even of different types, are accepted; a repeated token fails even when
  // both values are the same.
  EXPECT_EQ(parse_account_token_response(R"({"user":1,"token":"t","user":{"id":"u"}})").value(), "t");
  EXPECT_EQ(parse_account_token_response(R"({"token":"t","token":"t"})").error(), "duplicate field `token`");
}

TEST(AccountExchangeBody, EscapesLikeTheTokenFile) {
  // The quote, the backslash and the newline in the code come out backslash-escaped.
  EXPECT_EQ(account_exchange_body("a\"b\\\n", "v"), "{\n  \"code\": \"a\\\"b\\\\\\n\",\n  \"verifier\": \"v\"\n}");
}

}  // namespace
}  // namespace qb::account
