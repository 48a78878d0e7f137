/*
 * Carries one token-endpoint exchange to what the page receives. google_token_request posts the
 * form and parses the body, prefixing failures by the step they reached. google_token_finish then
 * stores any refresh token only while no Drive sign-out followed the noted generation, and gives
 * the GoogleToken that google_token_json renders.
 */
#include "google/google_token.h"

#include <nlohmann/json.hpp>

#include "lib/json_text.h"
#include "net/http_client.h"

namespace qb::google {

Result<TokenResponse> parse_token_response(std::string_view body) {
  auto parsed = qb::parse_reply_object(body, {"access_token", "expires_in", "refresh_token"});
  if (!parsed) return fail(parsed.error());
  const nlohmann::json& object = parsed.value();
  TokenResponse reply;

  const auto access = object.find("access_token");
  if (access == object.end()) return fail(qb::missing_field_text("access_token"));
  // A null access_token is a wrong type, not an absent member, unlike the two optional members
  // below.
  if (!access->is_string()) return fail(qb::invalid_type_text(*access, "a string"));
  reply.access_token = access->get<std::string>();

  if (const auto lifetime = object.find("expires_in"); lifetime != object.end() && !lifetime->is_null()) {
    // Only a non-negative integer passes: 3599 is kept, while -1 or 3599.5 fails with the u64 type
    // error.
    if (!lifetime->is_number_unsigned()) return fail(qb::invalid_type_text(*lifetime, "u64"));
    reply.expires_in = lifetime->get<std::uint64_t>();
  }
  if (const auto refresh = object.find("refresh_token"); refresh != object.end() && !refresh->is_null()) {
    if (!refresh->is_string()) return fail(qb::invalid_type_text(*refresh, "a string"));
    reply.refresh_token = refresh->get<std::string>();
  }
  return reply;
}

std::string google_token_json(const GoogleToken& token) {
  return "{\"access_token\":" + qb::json_quote(token.access_token) +
         ",\"expires_in\":" + std::to_string(token.expires_in) + "}";
}

Result<TokenResponse> google_token_request(std::string_view token_url, const net::FormPairs& pairs) {
  net::HttpOutcome outcome =
      net::http_post({std::string(token_url), "application/x-www-form-urlencoded", net::form_body(pairs)});
  // Without a body, only a failure at the reading stage counts as unreadable.
  if (!outcome.body) {
    const char* prefix =
        outcome.failed_at == net::HttpStage::reading ? "token response unreadable: " : "token request failed: ";
    return fail(prefix + outcome.error);
  }
  auto reply = parse_token_response(*outcome.body);
  if (!reply) return fail("token response unreadable: " + reply.error());
  return reply;
}

Result<GoogleToken> google_token_finish(const TokenResponse& reply, account::SecretsGeneration noted,
                                        const account::SecretsLocation& secrets) {
  if (reply.refresh_token) {
    // The check and the write share the sign-out's lock; any failure, "cancelled" included, also
    // drops the access token.
    if (auto stored = account::secrets_set_since(account::kGoogleDriveKey, *reply.refresh_token, noted, secrets);
        !stored) {
      return fail(stored.error());
    }
  } else if (!account::secrets_generation_current(account::kGoogleDriveKey, noted)) {
    // An access token handed out after "Disconnect" would let the page go on
    // working in the Drive the writer let go of.
    return fail(std::string(account::kSecretsSignedOut));
  }
  // A reply without expires_in gives 3600 seconds.
  return GoogleToken{reply.access_token, reply.expires_in.value_or(kDefaultLifetime)};
}

}  // namespace qb::google
