/*
 * Makes the random values of one sign-in. Octets from the kernel's random source become unpadded
 * base64url text, and the PKCE challenge is the base64url of the verifier's SHA-256 digest.
 * make_sign_in_secrets derives the challenge from the verifier it has just made, so the two always
 * belong together.
 */
#include "net/random_text.h"

#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "shell/fail_fast.h"

namespace qb::net {

std::string base64url(std::string_view octets) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // (n * 4 + 2) / 3 is the exact unpadded length: 48 octets give (192 + 2) / 3 = 64 characters,
  // and 16 octets give (64 + 2) / 3 = 22.
  out.reserve((octets.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(octets[k])); };
  for (; i + 3 <= octets.size(); i += 3) {
    const unsigned group = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out.push_back(alphabet[(group >> 18) & 63]);
    out.push_back(alphabet[(group >> 12) & 63]);
    out.push_back(alphabet[(group >> 6) & 63]);
    out.push_back(alphabet[group & 63]);
  }
  const std::size_t rest = octets.size() - i;
  // One leftover octet gives two characters and two give three. For 16 octets, five full groups
  // give 20 characters and the one left over gives 2 more, 22 in all.
  if (rest == 1) {
    const unsigned group = at(i) << 16;
    out.push_back(alphabet[(group >> 18) & 63]);
    out.push_back(alphabet[(group >> 12) & 63]);
  } else if (rest == 2) {
    const unsigned group = (at(i) << 16) | (at(i + 1) << 8);
    out.push_back(alphabet[(group >> 18) & 63]);
    out.push_back(alphabet[(group >> 12) & 63]);
    out.push_back(alphabet[(group >> 6) & 63]);
  }
  return out;
}

std::string random_urlsafe(std::size_t octets) {
  std::vector<unsigned char> buffer(octets);
  std::size_t filled = 0;
  while (filled < octets) {
    // Straight from the kernel's source: it blocks only until the source is
    // seeded, and a read of this size is never cut short but by a signal.
    const ssize_t got = ::getrandom(buffer.data() + filled, octets - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      qb::shell::fail_fast("the system's random source failed: " + std::system_category().message(errno));
    }
    // A short read only advances `filled`; the loop then asks again for the rest.
    filled += static_cast<std::size_t>(got);
  }
  return base64url(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

std::string pkce_challenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  // The 32-octet digest gives (32 * 4 + 2) / 3 = 43 characters.
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

SignInSecrets make_sign_in_secrets() {
  SignInSecrets made;
  made.verifier = random_urlsafe(48);
  made.challenge = pkce_challenge(made.verifier);
  made.state = random_urlsafe(16);
  return made;
}

}  // namespace qb::net
