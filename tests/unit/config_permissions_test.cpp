/*
 * Tests the window's command permissions. It checks the table of permitted plugin commands, and
 * the ACL check, which admits a call only when the name matches exactly, the window is main and
 * the call comes from the local page. It also checks which addresses the opener may open. Refusals
 * are checked for their exact error text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "permissions.h"
#include "shell/acl.h"
#include "shell/opener_scope.h"

namespace {

TEST(Permissions, TableHoldsTheNinetyFiveCommandsByManifest) {
  const auto table = qb::config::permitted_commands();
  // The entries are "plugin:<manifest>|<command>" names. On a sorted list, adjacent_find finding
  // nothing proves there are no repeats.
  ASSERT_EQ(table.size(), 95u);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
  EXPECT_EQ(std::adjacent_find(table.begin(), table.end()), table.end());
  std::map<std::string, int> per_manifest;
  for (auto name : table) {
    ASSERT_EQ(name.substr(0, 7), "plugin:");
    // The manifest is the text between the seven-character "plugin:" prefix and the '|'; for
    // "plugin:window|close", '|' is at 13, giving substr(7, 6) = "window".
    ++per_manifest[std::string(name.substr(7, name.find('|') - 7))];
  }
  const std::map<std::string, int> expected = {{"app", 8},     {"event", 4},  {"image", 5},     {"menu", 22},
                                               {"opener", 2},  {"path", 8},   {"resources", 1}, {"tray", 12},
                                               {"webview", 4}, {"window", 29}};
  // These counts add up to 95, so every entry belongs to one of the listed manifests.
  EXPECT_EQ(per_manifest, expected);
}

struct AclCase {
  const char* name;
  const char* window;
  bool local;
  bool allowed;
};

class PermissionCheck : public ::testing::TestWithParam<AclCase> {};

TEST_P(PermissionCheck, AllowsOnlyListedCommandsOfTheMainWindowAtThePageOrigin) {
  const auto& c = GetParam();
  const auto result = qb::shell::check_plugin_call(c.name, c.window, c.local);
  EXPECT_EQ(result.ok(), c.allowed);
  if (!c.allowed) EXPECT_EQ(result.error(), std::string("Command ") + c.name + " not allowed by ACL");
}

// The first four are allowed. The rest are refused: three other commands, a change of case, a
// trailing space, another window label, and a call from outside the local origin.
INSTANTIATE_TEST_SUITE_P(Commands, PermissionCheck,
                         ::testing::Values(AclCase{"plugin:window|start_dragging", "main", true, true},
                                           AclCase{"plugin:window|internal_toggle_maximize", "main", true, true},
                                           AclCase{"plugin:opener|open_url", "main", true, true},
                                           AclCase{"plugin:app|version", "main", true, true},
                                           AclCase{"plugin:window|set_title", "main", true, false},
                                           AclCase{"plugin:window|close", "main", true, false},
                                           AclCase{"plugin:opener|open_path", "main", true, false},
                                           AclCase{"plugin:window|Start_Dragging", "main", true, false},
                                           AclCase{"plugin:window|start_dragging ", "main", true, false},
                                           AclCase{"plugin:window|start_dragging", "other", true, false},
                                           AclCase{"plugin:window|start_dragging", "main", false, false}));

struct ScopeCase {
  const char* url;
  bool in_scope;
};

class OpenerScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(OpenerScope, AdmitsExactlyMailtoTelHttpAndHttps) {
  EXPECT_EQ(qb::shell::url_in_opener_scope(GetParam().url), GetParam().in_scope);
}

// Only mailto:, tel:, and http or https followed by "//" and a host pass, with the scheme's case
// ignored. An empty host, a missing "//", a space or newline in the address, an empty string and
// other schemes, including a custom one, are refused.
INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerScope,
    ::testing::Values(ScopeCase{"https://example.org/a?b=c", true}, ScopeCase{"http://example.org", true},
                      ScopeCase{"HTTPS://example.org", true}, ScopeCase{"mailto:writer@example.org", true},
                      ScopeCase{"tel:+905551112233", true}, ScopeCase{"file:///etc/passwd", false},
                      ScopeCase{"javascript:alert(1)", false}, ScopeCase{"data:text/html,x", false},
                      ScopeCase{"https:example.org", false}, ScopeCase{"https://", false},
                      ScopeCase{"https://example.org/a b", false}, ScopeCase{"https://example.org/\n", false},
                      ScopeCase{"", false}, ScopeCase{"quillborne://localhost/", false}));

}  // namespace
