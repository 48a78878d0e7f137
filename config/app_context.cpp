#include "app_context.h"

#include <algorithm>
#include <cmath>

#include "interface_scripts.h"
#include "security_policy.h"

namespace qb::config {
namespace {

// The system's large-icon size has no counterpart to ask for before the
// display is open; 48 is what desktops use for a window's large icon.
constexpr int kIconSize = 48;

}  // namespace

WindowIcon default_window_icon(int size) {
  if (size <= 0) size = 32;
  WindowIcon icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  // A green disc with a soft edge and a light quill stroke across it.
  const double centre = (size - 1) / 2.0;
  const double radius = size / 2.0 - 0.5;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x - centre;
      const double dy = y - centre;
      const double distance = std::sqrt(dx * dx + dy * dy);
      const double coverage = std::clamp(radius - distance + 0.5, 0.0, 1.0);
      // The stroke: a band along the rising diagonal, inside the disc.
      const double across = std::abs(dx + dy) / std::sqrt(2.0);
      const bool stroke = across < size * 0.06 && distance < radius * 0.7;
      std::uint8_t* pixel = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      pixel[0] = stroke ? 0xf7 : 0x7f;
      pixel[1] = stroke ? 0xf5 : 0xb6;
      pixel[2] = stroke ? 0xef : 0x71;
      pixel[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
    }
  }
  return icon;
}

// The version as a semantic version: major.minor.patch, with neither
// pre-release nor build part.
static void read_version(std::string_view text, PackageInfo& package) {
  int* parts[] = {&package.major, &package.minor, &package.patch};
  std::size_t part = 0;
  for (char c : text) {
    if (c == '.') {
      if (++part == 3) break;
    } else if (c >= '0' && c <= '9') {
      *parts[part] = *parts[part] * 10 + (c - '0');
    } else {
      break;
    }
  }
}

AppContext app_context(const shell::EmbeddedTables& tables) {
  AppContext context;
  context.package.name = std::string(build::PRODUCT_NAME);
  context.package.package_name = "quillborne";
  context.package.version = std::string(build::VERSION);
  read_version(build::VERSION, context.package);
  context.package.description = std::string(build::DESCRIPTION);
  context.identifier = std::string(build::IDENTIFIER);
  context.windows.push_back(main_window_config());
  context.default_icon = default_window_icon(kIconSize);
  context.assets = std::make_shared<const shell::AssetStore>(tables, configured_policy());
  context.shell_interface_script = std::string(shell_interface_script());
  context.opener_interface_script = std::string(opener_interface_script());
  return context;
}

}  // namespace qb::config
