#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb::net {

// base64url (RFC 4648's URL- and file-name-safe alphabet) without "=" padding.
std::string base64url(std::string_view octets);

// `octets` fresh octets from the system's cryptographic random source, as
// base64url. Ends the process if that source fails: a sign-in must never run
// on guessable values. Any thread.
std::string random_urlsafe(std::size_t octets);

// The PKCE S256 challenge of a code verifier: base64url of the SHA-256 digest
// of the verifier's characters (43 characters).
std::string pkce_challenge(std::string_view verifier);

// One sign-in's PKCE verifier (48 octets, 64 characters), its challenge and
// its state value (16 octets, 22 characters), made afresh each time.
struct SignInSecrets {
  std::string verifier;
  std::string challenge;
  std::string state;
};
SignInSecrets make_sign_in_secrets();

}  // namespace qb::net
