/*
 * Tests judge_navigation, which gives a verdict from a URI, an asked flag and which frame
 * navigates, and SubframeOnlyNavigations, which remembers an asked flag per URI for a bounded
 * number of entries. The page's own origin is allowed, and the listed player hosts and page blobs
 * are allowed only in a subframe. When the frame is not known, such documents get subframe_only.
 * The remaining URLs go to the opener when asked and are otherwise dropped.
 */
#include "shell/gtk/gtk_navigation.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::shell::gtk {
namespace {

// frame may be not_known, which several cases use to get the subframe_only verdict.
struct VerdictCase {
  const char* uri;
  bool asked;
  NavigationFrame frame;
  NavigationVerdict expected;
};

class JudgeNavigation : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(JudgeNavigation, KeepsTheMainFrameOnThePageOrigin) {
  EXPECT_EQ(judge_navigation(GetParam().uri, GetParam().asked, GetParam().frame), GetParam().expected)
      << GetParam().uri;
}

constexpr auto kMain = NavigationFrame::main;
constexpr auto kSub = NavigationFrame::subframe;
constexpr auto kNotKnown = NavigationFrame::not_known;

INSTANTIATE_TEST_SUITE_P(
    Cases, JudgeNavigation,
    ::testing::Values(
        VerdictCase{"quillborne://localhost/index.html", false, kMain, NavigationVerdict::allow},
        VerdictCase{"quillborne://localhost/index.html", false, kNotKnown, NavigationVerdict::allow},
        // The frames' own documents: allowed in a frame, never in the main frame.
        VerdictCase{"https://www.youtube-nocookie.com/embed/abc", true, kSub, NavigationVerdict::allow},
        VerdictCase{"https://www.youtube-nocookie.com/embed/abc", true, kNotKnown, NavigationVerdict::subframe_only},
        VerdictCase{"https://www.youtube-nocookie.com/embed/abc", true, kMain, NavigationVerdict::to_opener},
        VerdictCase{"https://www.youtube-nocookie.com/embed/abc", false, kMain, NavigationVerdict::drop},
        VerdictCase{"HTTPS://PLAYER.VIMEO.COM/video/1", true, kMain, NavigationVerdict::to_opener},
        VerdictCase{"https://player.vimeo.com/video/1", false, kSub, NavigationVerdict::allow},
        VerdictCase{"https://player.vimeo.com.example.org/video/1", false, kSub, NavigationVerdict::drop},
        VerdictCase{"blob:quillborne://localhost/0a1b", true, kSub, NavigationVerdict::allow},
        VerdictCase{"blob:quillborne://localhost/0a1b", true, kMain, NavigationVerdict::drop},
        VerdictCase{"blob:https://example.org/0a1b", true, kSub, NavigationVerdict::drop},
        VerdictCase{"about:srcdoc", false, kNotKnown, NavigationVerdict::subframe_only},
        VerdictCase{"about:srcdoc", true, kMain, NavigationVerdict::drop},
        VerdictCase{"about:blank", true, kNotKnown, NavigationVerdict::drop},
        // Everything else, in any frame.
        VerdictCase{"https://example.org/x", true, kNotKnown, NavigationVerdict::to_opener},
        VerdictCase{"https://example.org/x", false, kSub, NavigationVerdict::drop},
        VerdictCase{"mailto:writer@example.org", true, kMain, NavigationVerdict::to_opener},
        VerdictCase{"file:///etc/hostname", true, kNotKnown, NavigationVerdict::drop}));

// take returns the noted flag and removes the entry, so a second take of the same URI gives false.
// A URI noted with false also gives false, so these checks cannot tell it apart from one never
// noted. After kRemembered newer notes, the oldest entry is gone.
TEST(SubframeOnlyNavigations, GivesEachAskedFlagOnceAndForgetsTheOldestBeyondItsBound) {
  SubframeOnlyNavigations pending;
  pending.note("https://player.vimeo.com/video/1", true);
  pending.note("https://player.vimeo.com/video/2", false);
  EXPECT_FALSE(pending.take("https://player.vimeo.com/video/2"));
  EXPECT_TRUE(pending.take("https://player.vimeo.com/video/1"));
  EXPECT_FALSE(pending.take("https://player.vimeo.com/video/1")) << "taken once";

  pending.note("https://player.vimeo.com/video/old", true);
  for (std::size_t i = 0; i < SubframeOnlyNavigations::kRemembered; ++i) {
    pending.note("https://player.vimeo.com/video/" + std::to_string(i), false);
  }
  EXPECT_FALSE(pending.take("https://player.vimeo.com/video/old"));
}

}  // namespace
}  // namespace qb::shell::gtk
