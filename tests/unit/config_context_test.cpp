/*
 * Checks the application context built from the generated front-end tables: the package identity
 * and version, the identifier, the geometry and flags of the single main window, and that a
 * default icon is present. It also checks the shape and size of the fallback window icon.
 */
#include <gtest/gtest.h>

#include "app_context.h"

namespace {

TEST(AppContext, CarriesTheIdentityAndTheOneWindow) {
  const auto context = qb::config::app_context(qb::generated::front_end_tables());
  EXPECT_EQ(context.package.name, "Quillborne");
  EXPECT_EQ(context.package.version, "0.1.1");
  EXPECT_EQ((std::tuple{context.package.major, context.package.minor, context.package.patch}), std::tuple(0, 1, 1));
  EXPECT_EQ(context.package.description, "Quillborne: a writing editor made for books");
  EXPECT_EQ(context.identifier, "app.quillborne.desktop");
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& window = context.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Quillborne");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ((std::pair{window.width, window.height}), std::pair(1280, 820));
  EXPECT_EQ((std::pair{window.min_width, window.min_height}), std::pair(720, 520));
  EXPECT_TRUE(window.decorations);
  EXPECT_FALSE(window.zoom_hotkeys_enabled);
  ASSERT_TRUE(context.default_icon.has_value());
}

TEST(DefaultWindowIcon, IsAnOpaqueDiscOnATransparentSquareOfTheAskedSize) {
  for (int size : {48, 16}) {
    SCOPED_TRACE(size);
    const auto icon = qb::config::default_window_icon(size);
    ASSERT_EQ((std::pair{icon.width, icon.height}), std::pair(size, size));
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size * size * 4));
    // Pixels are row-major RGBA, so alpha is the fourth byte of pixel y*size+x; for size 16, point
    // (8,4) reads byte (4*16+8)*4+3 = 291.
    const auto alpha = [&](int x, int y) { return icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(size - 1, size - 1), 0);
    // The corners lie outside the disc and must be transparent; the point halfway across and a
    // quarter down lies inside it, e.g. (24,12) for size 48.
    EXPECT_EQ(alpha(size / 2, size / 4), 255);
  }
  // A size of 0 falls back to a 32-pixel icon.
  EXPECT_EQ(qb::config::default_window_icon(0).width, 32);
}

}  // namespace
