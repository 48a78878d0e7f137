#pragma once

#include <string_view>

namespace qb::shell::gtk {

// What becomes of one navigation in the web view. The program's page lives
// at the page origin and the main frame never leaves it: a dropped file or
// link, or a script that sets `location`, would otherwise replace the whole
// program with a raw file or an error page and leave no way back.
enum class NavigationVerdict {
  allow,      // the page origin, or what the page's own frames may show
  to_opener,  // an http, https, mailto or tel address the writer asked for:
              // the desktop's default handler opens it, as link clicks do
  drop        // anything else: refused without a word
};

// `uri` is the navigation's target; `asked_by_writer` is whether it came
// from the writer's own action (a click, a drop) rather than from a script
// on its own. Frames of the two video players stay allowed: the policy's
// frame-src already keeps every other frame out. Any thread.
NavigationVerdict judge_navigation(std::string_view uri, bool asked_by_writer);

// Whether the main frame may be at `uri`: only the page origin.
bool main_frame_may_show(std::string_view uri);

}  // namespace qb::shell::gtk
