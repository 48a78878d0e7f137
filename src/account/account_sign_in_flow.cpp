/*
 * Signs in by browser approval. It binds a loopback listener, opens the approval page with fresh
 * PKCE values, and waits for the redirect's code. It then posts that code with the verifier to the
 * exchange path, reads the token from the reply and stores it under the account key. Any step's
 * failure ends the flow with that step's text.
 */
#include "account/account_sign_in_flow.h"

#include <nlohmann/json.hpp>

#include "account/secrets.h"
#include "account_origin.h"
#include "lib/json_text.h"
#include "net/http_client.h"
#include "net/loopback.h"
#include "net/random_text.h"

namespace qb::account {

std::string built_in_account_base_url() { return std::string(qb::build::account_base_url()); }

std::string account_approval_url(std::string_view base_url, std::uint16_t port, std::string_view state,
                                 std::string_view challenge) {
  // The port and the net::base64url values need no percent-encoding.
  std::string url(base_url);
  // Example: base B, port 5123, state S and challenge C give B/?desktop=5123&state=S&challenge=C.
  url += "/?desktop=" + std::to_string(port);
  url += "&state=";
  url += state;
  url += "&challenge=";
  url += challenge;
  return url;
}

std::string account_exchange_body(std::string_view code, std::string_view verifier) {
  return "{\n  \"code\": " + json_quote(code) + ",\n  \"verifier\": " + json_quote(verifier) + "\n}";
}

Result<std::string> parse_account_token_response(std::string_view body) {
  auto parsed = parse_reply_object(body, {"token"});
  if (!parsed) return fail(parsed.error());
  const auto token = parsed.value().find("token");
  if (token == parsed.value().end()) return fail(missing_field_text("token"));
  if (!token->is_string()) return fail(invalid_type_text(*token, "a string"));
  return token->get<std::string>();
}

Result<std::string> account_sign_in_flow(const account::SignInHandle& app, std::string_view base_url) {
  auto bound = net::loopback_bind();
  if (!bound) return fail(bound.error());
  net::LoopbackListener listener = std::move(bound).value();
  const auto port = listener.port();
  // The approval URL needs the port, so failing to learn it ends the flow before any browser is
  // opened.
  if (!port) return fail(port.error());

  // The same state goes into the approval URL and to the loopback wait. The verifier stays local
  // until the exchange.
  const net::SignInSecrets pkce = net::make_sign_in_secrets();
  if (auto opened = app.open_url(account_approval_url(base_url, port.value(), pkce.state, pkce.challenge)); !opened) {
    return fail(opened.error());
  }

  auto code = net::loopback_wait(std::move(listener), pkce.state, kAccountSignedInMessage, app.loopback);
  if (!code) return fail(code.error());

  // No cookie and no bearer token go with the exchange: the code and the verifier are the proof.
  net::HttpOutcome outcome =
      net::http_post({std::string(base_url) + std::string(kExchangePath), "application/json; charset=utf-8",
                      account_exchange_body(code.value(), pkce.verifier)});
  // Only a failure while reading the reply keeps its text as is. A failure at any other stage gets
  // the "sign-in failed: " prefix.
  if (!outcome.body) {
    if (outcome.failed_at == net::HttpStage::reading) return fail(outcome.error);
    return fail("sign-in failed: " + outcome.error);
  }
  auto token = parse_account_token_response(*outcome.body);
  if (!token) return fail(token.error());

  // The token is returned only once it is stored. A failed store fails the whole sign-in, even
  // though the service issued a token.
  if (auto stored = secrets_set(kAccountKey, token.value(), app.secrets); !stored) return fail(stored.error());
  return token;
}

}  // namespace qb::account
