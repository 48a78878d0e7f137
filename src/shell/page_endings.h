#pragma once

#include <chrono>
#include <deque>
#include <string_view>

namespace qb::shell {

// What the shell does when the page's process ends while the writer works (the engine crashed, or
// the system ended it for its memory): the page is opened again, where the writer was, from what
// the page had stored. A page that ends again and again (a chapter that takes the engine down
// whenever it is drawn, say) is not opened again for ever: the third ending within a minute stops
// the reopening, and the window says so with `kPageEndedMessage`. Neither copied nor moved; one
// thread only (the shell's main thread).
class PageEndings {
 public:
  using Clock = std::chrono::steady_clock;

  // The endings that stop the reopening: this many within `kWithin`.
  static constexpr int kMostEndings = 3;
  static constexpr Clock::duration kWithin = std::chrono::minutes(1);

  enum class Verdict { reopen, give_up };

  PageEndings() = default;
  PageEndings(const PageEndings&) = delete;
  PageEndings& operator=(const PageEndings&) = delete;

  // Notes an ending of the page's process at `now` and says what to do about it. Once it has said
  // give_up it says so for every later ending: the page stays closed until the program restarts.
  Verdict note(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;
  bool given_up_ = false;
};

// What the window shows in place of the page once the page is no longer opened again.
inline constexpr std::string_view kPageEndedMessage =
    "The page of Quillborne stopped several times in a row, so it is not opened again.\n"
    "What was saved is kept. Restart Quillborne to go on writing.";

}  // namespace qb::shell
