#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lib/app_setup.h"
#include "lib/data_dir.h"

namespace {

class FixedResolver final : public qb::shell::PathResolver, public qb::shell::AppHandle {
 public:
  explicit FixedResolver(qb::Result<std::filesystem::path> answer) : answer_(std::move(answer)) {}
  qb::Result<std::filesystem::path> app_data_dir() const override { return answer_; }
  const qb::shell::PathResolver& path() const override { return *this; }

 private:
  qb::Result<std::filesystem::path> answer_;
};

// The cell is process-wide and write-once, so the whole story is one test.
TEST(DataDir, IsRecordedOnceAndTheFirstPathStays) {
  if (qb::data_dir()) GTEST_SKIP() << "another test in this process recorded the folder first";

  // An unresolvable folder fails the hook with "unknown path" and records nothing.
  FixedResolver unresolvable(qb::fail("unknown path"));
  const auto failed = qb::app_setup(unresolvable);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "unknown path");
  EXPECT_FALSE(qb::data_dir().has_value());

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

  // The hook running again still succeeds and keeps the first folder.
  FixedResolver again(std::filesystem::path("/home/other/.local/share/app.quillborne.desktop"));
  EXPECT_TRUE(qb::app_setup(again).ok());
  EXPECT_EQ(qb::data_dir(), recorded);
}

}  // namespace
