#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <utility>

#include "account/secrets.h"
#include "account/sign_out_command.h"
#include "google/google_token_command.h"
#include "google/google_token_flow.h"
#include "net/query_param.h"
#include "net/random_text.h"
#include "shell/task_runtime.h"
#include "standins/browser.h"
#include "standins/post_endpoint.h"
#include "standins/temp_folder.h"

namespace qb::google {
namespace {

using account::secrets_get;
using account::secrets_set;

class GoogleFlow : public ::testing::Test {
 protected:
  GoogleFlow() { standins::clear_proxy_environment(); }

  standins::TempFolder temp;
  standins::PostEndpoint google{standins::kGoogleTokenPath};
  standins::Browser browser;
  // The secrets live under temp/data; `file()` in the race fixture reads the same store as
  // temp/data/secrets.json.
  account::SignInHandle app{browser.opener(), standins::secrets_in(temp.path() / "data"), {}};
  GoogleEndpoints endpoints{"https://auth.invalid/o/oauth2/v2/auth", google.url(), "id+1/x.apps", "se/cr+et",
                            "https://www.googleapis.com/auth/drive.file"};

  std::string stored() { return secrets_get("google-drive", app.secrets).value_or("<none>"); }
};

TEST_F(GoogleFlow, NothingStoredAndNotInteractiveNeedsSignInWithoutAnyRequest) {
  // Not interactive and no refresh token: the flow has nothing to try, so it must fail before any
  // POST and without opening the browser.
  const auto token = google_token_flow(app, false, endpoints);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "needs sign-in");
  EXPECT_TRUE(google.requests().empty());
  EXPECT_TRUE(browser.opened().empty());
}

TEST_F(GoogleFlow, RefreshSendsTheFormInOrderAndKeepsTheTokenWhenNoNewOneComes) {
  // The stored token holds '/', a space and '+', which the form must send as %2F, '+' and %2B.
  ASSERT_TRUE(secrets_set("google-drive", "1//re fresh+tok", app.secrets).ok());
  google.reply_with(200, R"({"access_token":"ya29.a","expires_in":3599,"token_type":"Bearer","scope":"s"})");
  const auto token = google_token_flow(app, false, endpoints);
  ASSERT_TRUE(token.ok()) << token.error();
  EXPECT_EQ(token.value().access_token, "ya29.a");
  EXPECT_EQ(token.value().expires_in, 3599U);
  // The reply carried no refresh_token, so the stored one stays exactly as it was.
  EXPECT_EQ(stored(), "1//re fresh+tok");

  const auto requests = google.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].content_type, "application/x-www-form-urlencoded");
  // The fields come in a fixed order: client_id, client_secret, refresh_token, then grant_type.
  // For example, "1//re fresh+tok" becomes "1%2F%2Fre+fresh%2Btok".
  EXPECT_EQ(requests[0].body,
            "client_id=id%2B1%2Fx.apps&client_secret=se%2Fcr%2Bet&refresh_token=1%2F%2Fre+fresh%2Btok"
            "&grant_type=refresh_token");
  EXPECT_TRUE(browser.opened().empty());
}

struct ReplyCase {
  std::string body;
  // On success the outcome is the access token and its lifetime joined by '/'; on failure it is
  // the error text.
  std::string outcome;  // "<access>/<lifetime>" or the failure text
  std::string stored_after;
};

class GoogleReply : public GoogleFlow, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(GoogleReply, RefreshReplyIsReadIntoTheTokenAndTheStore) {
  // Every case starts with "old" stored, so `stored_after` shows whether the reply replaced the
  // refresh token.
  ASSERT_TRUE(secrets_set("google-drive", "old", app.secrets).ok());
  google.reply_with(200, GetParam().body);
  const auto token = google_token_flow(app, false, endpoints);
  const std::string outcome =
      token.ok() ? token.value().access_token + "/" + std::to_string(token.value().expires_in) : token.error();
  EXPECT_EQ(outcome, GetParam().outcome);
  EXPECT_EQ(stored(), GetParam().stored_after);
}

// These cases show that a missing or null expires_in gives 3600 and a null refresh_token keeps
// "old". An unknown field such as "scope" may repeat, but a repeated known field is refused. A
// lifetime of -1 or "60" is refused because it must be an unsigned 64-bit integer. Each failing
// reply leaves the store untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoogleReply,
    ::testing::Values(
        ReplyCase{R"({"access_token":"a","refresh_token":"new"})", "a/3600", "new"},
        ReplyCase{R"({"access_token":"a","expires_in":null,"refresh_token":null})", "a/3600", "old"},
        ReplyCase{R"({"expires_in":5})", "token response unreadable: missing field `access_token`", "old"},
        ReplyCase{R"({"scope":"x","access_token":"a","scope":"y","token_type":"Bearer"})", "a/3600", "old"},
        ReplyCase{R"({"access_token":"a","access_token":"b"})",
                  "token response unreadable: duplicate field `access_token`", "old"},
        ReplyCase{R"({"access_token":"a","refresh_token":"r1","refresh_token":"r2"})",
                  "token response unreadable: duplicate field `refresh_token`", "old"},
        ReplyCase{R"({"access_token":"a","expires_in":-1})",
                  "token response unreadable: invalid type: integer `-1`, expected u64", "old"},
        ReplyCase{R"({"access_token":"a","expires_in":"60"})",
                  "token response unreadable: invalid type: string \"60\", expected u64", "old"}));

TEST_F(GoogleFlow, ReplyThatIsNotJsonNamesTheLineAndColumn) {
  ASSERT_TRUE(secrets_set("google-drive", "old", app.secrets).ok());
  google.reply_with(200, "{\n  \"access_token\": nope}");
  const auto token = google_token_flow(app, false, endpoints);
  ASSERT_FALSE(token.ok());
  EXPECT_TRUE(token.error().starts_with("token response unreadable: parse error at line 2, column ")) << token.error();
}

TEST_F(GoogleFlow, RefusedRefreshKeepsTheStoredTokenAndFailsWhenNotInteractive) {
  ASSERT_TRUE(secrets_set("google-drive", "revoked", app.secrets).ok());
  // The text of the error body is not part of the failure; only the status is. A refused refresh
  // does not delete the stored token.
  google.reply_with(400, R"({"error":"invalid_grant"})");
  const auto token = google_token_flow(app, false, endpoints);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "token request failed: HTTP status 400");
  EXPECT_EQ(stored(), "revoked");
  EXPECT_TRUE(browser.opened().empty());
}

TEST_F(GoogleFlow, RefusedRefreshWhenInteractiveSignsInThroughTheBrowserAndReplacesTheToken) {
  ASSERT_TRUE(secrets_set("google-drive", "revoked", app.secrets).ok());
  // The first reply is armed as 400, so the refresh fails and the interactive path opens the
  // browser.
  google.reply_with(400, "{}");
  browser.behave([&](const std::string& state) -> std::optional<std::string> {
    // Google answers the exchange only once the user has approved.
    google.reply_with(200, R"({"access_token":"fresh","expires_in":3599,"refresh_token":"1//new"})");
    // The loopback side decodes "4%2F0A+b" to "4/0A+b" (query decoding keeps '+'). The exchange
    // form encodes it again as "4%2F0A%2Bb".
    return "code=4%2F0A+b&state=" + state;
  });
  const auto token = google_token_flow(app, true, endpoints);
  ASSERT_TRUE(token.ok()) << token.error();
  EXPECT_EQ(token.value().access_token, "fresh");
  EXPECT_EQ(stored(), "1//new");
  EXPECT_NE(browser.reply().find(std::string(kGoogleConnectedMessage)), std::string::npos);

  const auto opened = browser.opened();
  ASSERT_EQ(opened.size(), 1U);
  // The loopback listener picks its own port, so the test reads it back from the URL that was
  // opened.
  const unsigned port = standins::port_of_opened(opened[0]);
  const std::string query = opened[0].substr(opened[0].find('?') + 1);
  const std::string state = net::query_param(query, "state").value_or("");
  const std::string challenge = net::query_param(query, "code_challenge").value_or("");
  EXPECT_EQ(opened[0],
            "https://auth.invalid/o/oauth2/v2/auth?client_id=id%2B1%2Fx.apps&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
                std::to_string(port) +
                "&response_type=code&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file"
                "&code_challenge=" +
                challenge + "&code_challenge_method=S256&state=" + state + "&access_type=offline&prompt=consent");
  // 22 characters is what random_urlsafe(16) gives: 16 bytes in unpadded base64url.
  EXPECT_EQ(state.size(), 22U);

  const auto requests = google.requests();
  // requests[0] is the refused refresh and requests[1] is the code exchange.
  ASSERT_EQ(requests.size(), 2U);
  const std::string& exchange = requests[1].body;
  const std::string verifier = net::query_param(exchange, "code_verifier").value_or("");
  // 64 characters is random_urlsafe(48). The challenge the browser saw has to be derived from this
  // verifier, which ties the exchange to the authorization request.
  EXPECT_EQ(verifier.size(), 64U);
  EXPECT_EQ(net::pkce_challenge(verifier), challenge);
  EXPECT_EQ(exchange, "client_id=id%2B1%2Fx.apps&client_secret=se%2Fcr%2Bet&code=4%2F0A%2Bb&code_verifier=" + verifier +
                          "&redirect_uri=http%3A%2F%2F127.0.0.1%3A" + std::to_string(port) +
                          "&grant_type=authorization_code");
}

TEST_F(GoogleFlow, ConsentRefusedEndsWithGooglesErrorAndNoExchange) {
  // The redirect carries `error` instead of `code`. Its value becomes the failure text, the
  // cancelled page is shown, and no exchange is posted.
  browser.behave(
      [](const std::string& state) -> std::optional<std::string> { return "error=access_denied&state=" + state; });
  const auto token = google_token_flow(app, true, endpoints);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "access_denied");
  EXPECT_NE(browser.reply().find("Sign-in was cancelled. You can close this tab."), std::string::npos);
  EXPECT_TRUE(google.requests().empty());
}

TEST_F(GoogleFlow, BrowserThatCannotOpenEndsWithTheOpenersText) {
  // The text the opener fails with is passed through unchanged as the flow's error.
  browser.refuse_to_open("no browser here");
  const auto token = google_token_flow(app, true, endpoints);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "no browser here");
}

TEST_F(GoogleFlow, RefreshTokenArrivingBeforeTheFolderIsKnownDropsTheAccessToken) {
  // The store refuses writes with "not ready". The exchange succeeds and returns a refresh token
  // that cannot be kept, and the flow then fails with the store's error instead of handing out the
  // access token.
  app.secrets = standins::secrets_not_ready();
  google.reply_with(200, R"({"access_token":"a","refresh_token":"r"})");
  browser.approve_with("c");
  const auto token = google_token_flow(app, true, endpoints);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "not ready");
}

// "Disconnect" while a token request is out: the page commands as the
// dispatcher runs them, on the program's task runtime, against a token
// endpoint that holds its answer until the disconnect has been answered.
class DisconnectRace : public GoogleFlow {
 protected:
  // Wraps the callback-style command in a future. The promise sits in a shared_ptr, so the
  // callback owns it however late the runtime calls it. The argument is the JSON text the page
  // would send.
  std::future<CommandReply> google_token(bool interactive) {
    auto replied = std::make_shared<std::promise<CommandReply>>();
    start_google_token(
        interactive ? R"({"interactive":true})" : R"({"interactive":false})",
        [replied](CommandReply reply) { replied->set_value(std::move(reply)); }, shell::TaskRuntime::shared(), app,
        endpoints);
    return replied->get_future();
  }

  // Blocks until the sign-out command has answered, so anything after it in a test runs after the
  // disconnect.
  CommandReply disconnect() {
    auto replied = std::make_shared<std::promise<CommandReply>>();
    account::start_sign_out(
        account::kGoogleDriveKey, [replied](CommandReply reply) { replied->set_value(std::move(reply)); },
        shell::TaskRuntime::shared(), app.secrets);
    return replied->get_future().get();
  }

  // Reads the raw file, so a test can check its exact bytes and not only the value under one key.
  std::string file() { return standins::read_file(temp.path() / "data" / "secrets.json"); }
};

class RefreshRacingADisconnect : public DisconnectRace, public ::testing::WithParamInterface<std::string> {};

// A refresh answered after the disconnect used to write its refresh token back
// into the emptied file, or, without one, hand the page an access token for
// the Drive the writer had just let go of.
TEST_P(RefreshRacingADisconnect, AnswersNoTokenAndLeavesTheFileEmptyWhileALaterRefreshWorksAsBefore) {
  ASSERT_TRUE(secrets_set("google-drive", "1//stored", app.secrets).ok());
  // The endpoint takes the request but holds its answer back. wait_for_requests(1) then makes sure
  // the refresh really is in flight before the disconnect runs.
  google.hold_replies();
  google.reply_with(200, GetParam());
  auto raced = google_token(false);
  ASSERT_TRUE(google.wait_for_requests(1));

  const CommandReply disconnected = disconnect();
  EXPECT_TRUE(disconnected.ok);
  // A successful sign-out answers with the JSON body null.
  EXPECT_EQ(disconnected.body, "null");
  google.release_replies();

  // Once the held reply is released, the raced refresh must answer "cancelled" and must not write
  // "1//late" back: the file stays an empty object.
  const CommandReply answer = raced.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body, "cancelled");
  EXPECT_EQ(file(), "{}");

  // After the disconnect: nothing stored, then a new connection's token refreshes as it always did.
  EXPECT_EQ(google_token(false).get().body, "needs sign-in");
  ASSERT_TRUE(secrets_set("google-drive", "1//again", app.secrets).ok());
  google.reply_with(200, R"({"access_token":"later","refresh_token":"1//newer"})");
  const CommandReply later = google_token(false).get();
  EXPECT_TRUE(later.ok);
  // The reply had no expires_in, so the page gets the 3600 default. The new refresh token replaces
  // "1//again".
  EXPECT_EQ(later.body, R"({"access_token":"later","expires_in":3600})");
  EXPECT_EQ(file(), R"({"google-drive":"1//newer"})");
  EXPECT_EQ(google.requests().size(), 2U);
}

// One late reply brings a refresh token and one brings only an access token. Both must end as
// "cancelled".
INSTANTIATE_TEST_SUITE_P(Cases, RefreshRacingADisconnect,
                         ::testing::Values(R"({"access_token":"late","expires_in":3599,"refresh_token":"1//late"})",
                                           R"({"access_token":"late","expires_in":3599})"));

// browser_open: the disconnect comes while the browser visit is still pending. code_exchanged: it
// comes while the code exchange POST is being held.
enum class DisconnectAt { browser_open, code_exchanged };

class SignInRacingADisconnect : public DisconnectRace, public ::testing::WithParamInterface<DisconnectAt> {};

// A sign-in begun before "Disconnect" and approved after it stores nothing and
// answers no token; once the browser's code is in, no exchange is sent for it.
TEST_P(SignInRacingADisconnect, StoresNothingAndAnswersNoToken) {
  const bool at_browser = GetParam() == DisconnectAt::browser_open;
  // The writer's approval in the browser; given at the latest when the test
  // ends, so that the browser's visit ends too, whatever failed.
  struct Approval {
    // give() sets the promise at most once, because std::exchange flips `done`. The destructor
    // calls it, so a browser callback blocked on `awaited` is always released, even when an ASSERT
    // returns early.
    std::promise<void> given;
    std::shared_future<void> awaited = given.get_future().share();
    bool done = false;
    void give() {
      if (!std::exchange(done, true)) given.set_value();
    }
    ~Approval() { give(); }
  } approval;
  auto opened = std::make_shared<std::promise<void>>();
  if (at_browser) {
    // Tells the test that the browser was opened, then blocks until the approval is given. This
    // keeps the sign-in parked before any code exists.
    browser.behave([opened, approved = approval.awaited](const std::string& state) -> std::optional<std::string> {
      opened->set_value();
      approved.wait();
      return "code=c&state=" + state;
    });
  } else {
    // The browser approves at once, and the held endpoint keeps the exchange POST unanswered.
    google.hold_replies();
    browser.approve_with("c");
  }
  google.reply_with(200, R"({"access_token":"late","refresh_token":"1//late"})");
  auto raced = google_token(true);
  if (at_browser) {
    opened->get_future().wait();
  } else {
    ASSERT_TRUE(google.wait_for_requests(1));
  }

  EXPECT_EQ(disconnect().body, "null");
  // Approval and release come only after the disconnect has answered, so the sign-in goes on from
  // a store that was just emptied.
  approval.give();
  google.release_replies();

  const CommandReply answer = raced.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body, "cancelled");
  EXPECT_EQ(stored(), "<none>");
  // When disconnected at the browser, the code arrives after the disconnect and no exchange is
  // sent. In the other case the single held exchange was already out.
  EXPECT_EQ(google.requests().size(), at_browser ? 0U : 1U);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignInRacingADisconnect,
                         ::testing::Values(DisconnectAt::browser_open, DisconnectAt::code_exchanged));

TEST(GoogleTokenJson, AccessTokenComesFirstThenTheLifetime) {
  EXPECT_EQ(google_token_json({"ya\"29/\x01", 3600}), R"({"access_token":"ya\"29/\u0001","expires_in":3600})");
  // The largest uint64 value is written in full, with no narrowing.
  EXPECT_EQ(google_token_json({"", 18446744073709551615ULL}),
            R"({"access_token":"","expires_in":18446744073709551615})");
}

}  // namespace
}  // namespace qb::google
