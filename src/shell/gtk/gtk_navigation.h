#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace qb::shell::gtk {

// What becomes of one navigation in the web view. The program's page lives
// at the page origin and the main frame never leaves it: a dropped file or
// link, or a script that sets `location`, would otherwise replace the whole
// program with a raw file or an error page and leave no way back.
enum class NavigationVerdict {
  allow,          // the page origin, or in a frame of the page what its frames may show
  subframe_only,  // what only the page's frames may show, while the frame is not known yet
  to_opener,      // an http, https, mailto or tel address the writer asked for:
                  // the desktop's default handler opens it, as link clicks do
  drop            // anything else: refused without a word
};

// Which frame a navigation is for. The engine says whether it is the main
// frame only once the load has its response or has failed, not when it
// first asks about the navigation.
enum class NavigationFrame { main, subframe, not_known };

// `uri` is the navigation's target; `asked_by_writer` is whether it came
// from the writer's own action (a click, a drop) rather than from a script
// on its own. The page's frames may also show inline documents
// (about:srcdoc: the print frame of the PDF export), the page's object URLs
// and the two video players; the policy's frame-src keeps every other frame
// out. The main frame may show none of them. Any thread.
NavigationVerdict judge_navigation(std::string_view uri, bool asked_by_writer, NavigationFrame frame);

// Whether the main frame may be at `uri`: only the page origin.
bool main_frame_may_show(std::string_view uri);

// The navigations judged `subframe_only`, remembered with whether the writer
// asked for each until the engine tells which frame they are for: one that
// turns out to be for the main frame then goes to the desktop like any other
// outside address the writer asked for. Bounded: a load that never got that
// far is forgotten once enough newer ones have come. Main thread only.
class SubframeOnlyNavigations {
 public:
  static constexpr std::size_t kRemembered = 16;

  void note(std::string uri, bool asked_by_writer);
  // Whether the writer asked for the navigation to `uri`, which is then
  // forgotten; false for one not remembered.
  bool take(std::string_view uri);

 private:
  std::deque<std::pair<std::string, bool>> entries_;  // oldest first
};

}  // namespace qb::shell::gtk
