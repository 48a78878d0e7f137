/*
 * Tests the content security policy: the configured text built from build constants, and
 * served_policy, which adds a script-src directive holding 'self' followed by the global hashes
 * and then the page hashes, or extends a script-src already present.
 */
#include <gtest/gtest.h>

#include <array>

#include "account_origin.h"
#include "build_config.h"
#include "security_policy.h"
#include "shell/csp.h"

namespace {

using qb::shell::served_policy;

TEST(SecurityPolicy, ConfiguredTextHasTheSevenDirectivesInOrder) {
  const std::string expected =
      "default-src 'self'; img-src 'self' data: blob: https:; style-src 'self' 'unsafe-inline'; "
      "connect-src 'self' " +
      std::string(qb::build::GOOGLE_API_ORIGIN) + " " + std::string(qb::build::GOOGLE_TOKEN_ORIGIN) + " " +
      std::string(qb::build::account_base_url()) +
      "; font-src 'self' data:; media-src 'self' data: blob: https:; frame-src https://" +
      std::string(qb::build::VIDEO_EMBED_HOST) + " https://" + std::string(qb::build::VIDEO_PLAYER_HOST);
  // The configured text never names scripts; script-src is left for served_policy to add together
  // with the hashes.
  EXPECT_EQ(qb::config::configured_policy(), expected);
  EXPECT_EQ(qb::config::configured_policy().find("script-src"), std::string::npos);
}

TEST(SecurityPolicy, ServedTextAddsScriptSrcWithSelfAndEveryHashInOrder) {
  const std::array<std::string_view, 2> global = {"'sha256-AAA='", "'sha256-BBB='"};
  const std::array<std::string_view, 1> page = {"'sha256-PAGE='"};
  const std::string configured = qb::config::configured_policy();

  EXPECT_EQ(served_policy(configured, global, {}), configured + "; script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
  EXPECT_EQ(served_policy(configured, global, page),
            configured + "; script-src 'self' 'sha256-AAA=' 'sha256-BBB=' 'sha256-PAGE='");
  // Nothing to add: the configured text goes out as it stands.
  EXPECT_EQ(served_policy(configured, {}, {}), configured);
}

TEST(SecurityPolicy, ServedTextExtendsAScriptSrcThatIsAlreadyThere) {
  const std::array<std::string_view, 1> global = {"'sha256-AAA='"};
  // Extending also tidies spacing: directives are joined by "; ", runs of spaces collapse, and the
  // space before a ';' goes. 'self' is not repeated when already there.
  EXPECT_EQ(served_policy("default-src 'self';  script-src  'self' ; img-src data:", global, {}),
            "default-src 'self'; script-src 'self' 'sha256-AAA='; img-src data:");
  // When 'self' is absent it is appended after the existing sources, ahead of the hashes.
  EXPECT_EQ(served_policy("script-src https://cdn.example", global, {}),
            "script-src https://cdn.example 'self' 'sha256-AAA='");
}

}  // namespace
