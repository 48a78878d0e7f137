// How the shell asks the engine to paint: on the CPU where Mesa can only
// render GL in software, the engine's default where a GPU device exists.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"

namespace qb::testing {
namespace {

bool has_gpu_device() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

std::string painting() {
  const char* value = std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
  return value == nullptr ? "(engine default)" : value;
}

// Each test runs in its own process, so the environment each one sees is its own.
TEST(ShellPainting, PagesArePaintedOnTheCpuOnlyWhereThereIsNoGpuDevice) {
  unsetenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  EXPECT_EQ(painting(), has_gpu_device() ? "(engine default)" : "1");
}

TEST(ShellPainting, APaintingChoiceTheUserMadeIsKept) {
  setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0", 1);
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  EXPECT_EQ(painting(), "0");
}

}  // namespace
}  // namespace qb::testing
