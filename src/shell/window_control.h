#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace qb::shell {

// What the window plug-in commands read from a window at one moment.
struct WindowState {
  std::string title;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool focused = false;
  bool visible = false;
  bool decorated = false;
  bool resizable = false;
  bool always_on_top = false;
  bool dark_theme = false;
  int inner_x = 0, inner_y = 0, inner_width = 0, inner_height = 0;  // physical pixels
  int outer_x = 0, outer_y = 0, outer_width = 0, outer_height = 0;
  double scale_factor = 1.0;
};

// The platform's handle on one window, as the page-facing plug-ins use it.
// Main thread only; the type owns no window and is not copied around.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual std::string_view label() const = 0;
  // Lets the window manager move the window with the pointer whose button is down.
  virtual Status start_dragging() = 0;
  // Maximises the window, or restores it when it is maximised.
  virtual Status toggle_maximize() = 0;
  virtual WindowState state() const = 0;
};

}  // namespace qb::shell
