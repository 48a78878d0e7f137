#include "google/google_token_flow.h"

#include "build_config.h"
#include "net/loopback.h"
#include "net/random_text.h"

namespace qb::google {
namespace {

// `noted` is the Drive connection's generation when the flow began: a
// disconnect from then on ends the sign-in at its next step, before the
// browser opens, before the code is exchanged and when its tokens arrive.
Result<GoogleToken> sign_in_interactively(const account::SignInHandle& app, const GoogleEndpoints& endpoints,
                                          account::SecretsGeneration noted) {
  const auto ended = [&] { return !account::secrets_generation_current(account::kGoogleDriveKey, noted); };
  if (ended()) return fail(std::string(account::kSecretsSignedOut));
  auto bound = net::loopback_bind();
  if (!bound) return fail(bound.error());
  net::LoopbackListener listener = std::move(bound).value();
  const auto port = listener.port();
  if (!port) return fail(port.error());  // the listener closes on the way out

  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(port.value());
  const net::SignInSecrets pkce = net::make_sign_in_secrets();
  if (auto opened = app.open_url(google_authorization_url(endpoints, redirect_uri, pkce.challenge, pkce.state));
      !opened) {
    return fail(opened.error());
  }

  auto code = net::loopback_wait(std::move(listener), pkce.state, kGoogleConnectedMessage, app.loopback);
  if (!code) return fail(code.error());
  // No exchange for a connection the writer ended while the browser was open:
  // Google would only issue a refresh token that must be thrown away.
  if (ended()) return fail(std::string(account::kSecretsSignedOut));

  auto reply = google_token_request(endpoints.token_url, {{"client_id", endpoints.client_id},
                                                          {"client_secret", endpoints.client_secret},
                                                          {"code", code.value()},
                                                          {"code_verifier", pkce.verifier},
                                                          {"redirect_uri", redirect_uri},
                                                          {"grant_type", "authorization_code"}});
  if (!reply) return fail(reply.error());
  return google_token_finish(reply.value(), noted, app.secrets);
}

}  // namespace

GoogleEndpoints GoogleEndpoints::built_in() {
  return GoogleEndpoints{std::string(qb::build::GOOGLE_AUTH_URL), std::string(qb::build::GOOGLE_TOKEN_URL),
                         std::string(qb::build::GOOGLE_CLIENT_ID), std::string(qb::build::GOOGLE_CLIENT_SECRET),
                         std::string(qb::build::DRIVE_SCOPE)};
}

std::string google_authorization_url(const GoogleEndpoints& endpoints, std::string_view redirect_uri,
                                     std::string_view challenge, std::string_view state) {
  std::string url = endpoints.auth_url;
  url += "?client_id=" + net::percent_encode(endpoints.client_id);
  url += "&redirect_uri=" + net::percent_encode(redirect_uri);
  url += "&response_type=code&scope=" + net::percent_encode(endpoints.scope);
  url += "&code_challenge=";
  url += challenge;
  url += "&code_challenge_method=S256&state=";
  url += state;
  url += "&access_type=offline&prompt=consent";
  return url;
}

Result<GoogleToken> google_token_flow(const account::SignInHandle& app, bool interactive,
                                      const GoogleEndpoints& endpoints) {
  // Noted before the file is read: a disconnect that removes the token read
  // here, at whatever step of the call it comes, ends the call.
  const account::SecretsGeneration noted = account::secrets_generation(account::kGoogleDriveKey);
  if (auto stored = account::secrets_get(account::kGoogleDriveKey, app.secrets)) {
    auto reply = google_token_request(endpoints.token_url, {{"client_id", endpoints.client_id},
                                                            {"client_secret", endpoints.client_secret},
                                                            {"refresh_token", *stored},
                                                            {"grant_type", "refresh_token"}});
    if (reply) return google_token_finish(reply.value(), noted, app.secrets);
    // A refused refresh token stays stored: only a new sign-in or a sign-out replaces it.
    if (!interactive) return fail(reply.error());
  } else if (!interactive) {
    return fail("needs sign-in");
  }
  return sign_in_interactively(app, endpoints, noted);
}

}  // namespace qb::google
