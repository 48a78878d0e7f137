#pragma once

#include <string>

#include "account/sign_in_handle.h"
#include "google/google_token.h"
#include "lib/result.h"

namespace qb::google {

// Google's endpoints and the program's client registration. The program uses
// the build settings; tests point them at stand-ins.
struct GoogleEndpoints {
  std::string auth_url;
  std::string token_url;
  std::string client_id;
  std::string client_secret;
  std::string scope;

  static GoogleEndpoints built_in();
};

inline constexpr std::string_view kGoogleConnectedMessage =
    "Quillborne is connected to Google Drive. You can close this tab.";

// A Google access token for the Drive per-file scope: refreshed from the stored
// refresh token, else, only when `interactive`, through a PKCE sign-in in the
// default browser with a loopback redirect. Fails with one line of text, such
// as "needs sign-in". A refused refresh token stays stored. A disconnect (the
// sign-out's removal of "google-drive") while the call runs ends it with
// "cancelled": nothing it gets afterwards is stored or handed out.
// Blocks (up to the 300 s browser wait plus the requests): worker thread only.
Result<GoogleToken> google_token_flow(const account::SignInHandle& app, bool interactive,
                                      const GoogleEndpoints& endpoints = GoogleEndpoints::built_in());

// The browser address of one sign-in, its parameters in Google's expected order.
std::string google_authorization_url(const GoogleEndpoints& endpoints, std::string_view redirect_uri,
                                     std::string_view challenge, std::string_view state);

}  // namespace qb::google
