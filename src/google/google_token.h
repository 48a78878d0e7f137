#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "account/secrets.h"
#include "lib/result.h"
#include "net/url_encoding.h"

namespace qb::google {

// Google's token endpoint reply. Other members are ignored.
struct TokenResponse {
  std::string access_token;
  std::optional<std::uint64_t> expires_in;   // null counts as absent
  std::optional<std::string> refresh_token;  // null counts as absent
};

// What `google_token` hands the page. The access token is never stored.
struct GoogleToken {
  std::string access_token;
  std::uint64_t expires_in = 0;
};

inline constexpr std::uint64_t kDefaultLifetime = 3600;

// Reads a reply body; fails with the reader's description: a syntax error with
// its line and column, a missing `access_token`, a repeated member or a value
// of the wrong type.
Result<TokenResponse> parse_token_response(std::string_view body);

// {"access_token":...,"expires_in":N}: compact, these two members in this order.
std::string google_token_json(const GoogleToken& token);

// One form-encoded POST to `token_url` with `pairs` in their order. Fails with
// "token request failed: " or "token response unreadable: " and the
// description. Blocks: worker thread only.
Result<TokenResponse> google_token_request(std::string_view token_url, const net::FormPairs& pairs);

// Stores a returned refresh token under "google-drive" (its failure, unprefixed,
// fails the call and the access token is dropped) and gives the GoogleToken,
// 3600 s when the reply gave no lifetime. When the writer disconnected Drive
// after the flow noted `noted` (account::secrets_generation of "google-drive"),
// the reply belongs to the ended connection: nothing is stored and the call
// fails with "cancelled", whether or not the reply carried a refresh token.
// Blocks on the token file's lock: worker thread only.
Result<GoogleToken> google_token_finish(const TokenResponse& reply, account::SecretsGeneration noted,
                                        const account::SecretsLocation& secrets = account::app_secrets());

}  // namespace qb::google
