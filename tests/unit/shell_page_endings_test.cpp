#include "shell/page_endings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb::shell {
namespace {

using namespace std::chrono_literals;
using Verdict = PageEndings::Verdict;

struct EndingsCase {
  const char* name;
  std::vector<std::chrono::milliseconds> at;  // each ending, from the first
  std::vector<Verdict> expected;
};

class PageEndingsVerdicts : public ::testing::TestWithParam<EndingsCase> {};

TEST_P(PageEndingsVerdicts, ReopenUntilTheThirdEndingWithinAMinute) {
  PageEndings endings;
  const auto start = PageEndings::Clock::time_point{} + 1000h;
  std::vector<Verdict> said;
  for (const auto at : GetParam().at) said.push_back(endings.note(start + at));
  EXPECT_EQ(said, GetParam().expected);
}

constexpr auto kReopen = Verdict::reopen;
constexpr auto kGiveUp = Verdict::give_up;

INSTANTIATE_TEST_SUITE_P(
    Cases, PageEndingsVerdicts,
    ::testing::Values(
        EndingsCase{"OneEnding", {0ms}, {kReopen}},
        EndingsCase{"ThreeAtOnce", {0ms, 0ms, 0ms}, {kReopen, kReopen, kGiveUp}},
        EndingsCase{"ThreeWithinAMinute", {0ms, 30s, 59'999ms}, {kReopen, kReopen, kGiveUp}},
        // The first has left the minute when the third comes.
        EndingsCase{"TheThirdAMinuteAfterTheFirst", {0ms, 30s, 60s}, {kReopen, kReopen, kReopen}},
        EndingsCase{"OneAMinuteForAnHour", {0ms, 60s, 120s, 180s, 240s}, {kReopen, kReopen, kReopen, kReopen, kReopen}},
        // The two early ones no longer count when the later three come.
        EndingsCase{"TwoNowAndThreeLater", {0ms, 1s, 70s, 71s, 72s}, {kReopen, kReopen, kReopen, kReopen, kGiveUp}},
        // Once given up, the page stays closed, however long after.
        EndingsCase{"AfterGivingUp", {0ms, 1s, 2s, 10min}, {kReopen, kReopen, kGiveUp, kGiveUp}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::shell
