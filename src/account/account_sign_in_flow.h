#pragma once

#include <string>
#include <string_view>

#include "account/sign_in_handle.h"
#include "lib/result.h"

namespace qb::account {

inline constexpr std::string_view kAccountSignedInMessage = "Quillborne desktop is signed in. You can close this tab.";
inline constexpr std::string_view kExchangePath = "/api/auth/desktop/token";

// The built-in origin of the account web service (no trailing "/").
std::string built_in_account_base_url();

// Signs the desktop in to the account web service by browser approval: opens
// `base_url` + "/?desktop=PORT&state=S&challenge=C", waits for the loopback
// redirect, exchanges the code and the PKCE verifier for the bearer token,
// stores it under "account" and gives it. Fails with one line of text.
// Blocks (up to the 300 s browser wait plus the exchange): worker thread only.
Result<std::string> account_sign_in_flow(const account::SignInHandle& app,
                                         std::string_view base_url = built_in_account_base_url());

// The approval address for one sign-in.
std::string account_approval_url(std::string_view base_url, std::uint16_t port, std::string_view state,
                                 std::string_view challenge);

// The exchange body: a two-member object, "code" before "verifier", on four
// lines with two-space indentation and no final line feed.
std::string account_exchange_body(std::string_view code, std::string_view verifier);

// The service's answer: its string member `token`, which must be given once.
Result<std::string> parse_account_token_response(std::string_view body);

}  // namespace qb::account
