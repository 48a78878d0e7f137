#include <gtest/gtest.h>

#include "harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The folders must be in place before GLib first looks up the XDG dirs.
  qb::testing::test_folders();
  return RUN_ALL_TESTS();
}
