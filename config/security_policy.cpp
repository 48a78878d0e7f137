/*
 * Builds the content security policy by appending its directives in a fixed order, taking the
 * connect and frame origins from the build settings.
 */
#include "security_policy.h"

#include "account_origin.h"
#include "build_config.h"

namespace qb::config {

std::string configured_policy() {
  std::string policy;
  policy += "default-src 'self'; ";
  policy += "img-src 'self' data: blob: https:; ";
  policy += "style-src 'self' 'unsafe-inline'; ";
  policy += "connect-src 'self' ";
  policy += build::GOOGLE_API_ORIGIN;
  policy += ' ';
  policy += build::GOOGLE_TOKEN_ORIGIN;
  policy += ' ';
  policy += build::account_base_url();
  // The leading ";" closes connect-src.
  policy += "; font-src 'self' data:; ";
  policy += "media-src 'self' data: blob: https:; ";
  policy += "frame-src https://";
  policy += build::VIDEO_EMBED_HOST;
  policy += " https://";
  policy += build::VIDEO_PLAYER_HOST;
  return policy;
}

}  // namespace qb::config
