#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lib/data_dir.h"

namespace {

// The cell is process-wide and write-once, so the whole story is one test.
TEST(DataDir, IsRecordedOnceAndTheFirstPathStays) {
  if (qb::data_dir()) GTEST_SKIP() << "another test in this process recorded the folder first";

  const std::filesystem::path first = "/home/çiğdem/.local/share/app.quillborne.desktop";
  std::vector<std::thread> writers;
  std::atomic<int> winners{0};
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      if (qb::set_data_dir(i == 0 ? first : std::filesystem::path("/elsewhere") / std::to_string(i))) ++winners;
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(winners.load(), 1);

  const auto recorded = qb::data_dir();
  ASSERT_TRUE(recorded.has_value());
  EXPECT_FALSE(qb::set_data_dir("/second/attempt"));
  EXPECT_EQ(qb::data_dir(), recorded);
}

}  // namespace
