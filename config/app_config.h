#pragma once

#include <string>
#include <string_view>

#include "build_config.h"

namespace qb::config {

// The settings of the one window, as the program gives them to the shell.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // the page of the embedded files the web view loads
  int width = 0;    // initial inner size, logical pixels
  int height = 0;
  int min_width = 0;  // the inner area never gets smaller than this
  int min_height = 0;
  bool create = true;
  bool decorations = true;  // the system frame and caption buttons
  bool resizable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool center = false;
  bool zoom_hotkeys_enabled = false;
  bool hidden_title = false;    // macOS title bar only: no counterpart here
  std::string title_bar_style;  // "overlay" lays it over the page on macOS only
};

// The window "main": the same size at every start, since no size is stored
// between runs.
inline WindowConfig main_window_config() {
  WindowConfig window;
  window.label = "main";
  window.title = std::string(build::PRODUCT_NAME);
  window.url = "index.html";
  window.width = 1280;
  window.height = 820;
  window.min_width = 720;
  window.min_height = 520;
  window.hidden_title = true;
  window.title_bar_style = "overlay";
  return window;
}

// The package information.
struct PackageInfo {
  std::string name;          // product name
  std::string package_name;  // the native package's name
  std::string version;
  int major = 0, minor = 0, patch = 0;
  std::string description;
  std::string authors;
};

}  // namespace qb::config
