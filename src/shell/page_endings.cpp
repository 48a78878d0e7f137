/*
 * Keeps ending times within the last minute in a queue; the third ending inside one minute sets
 * given_up_ for good.
 */
#include "shell/page_endings.h"

namespace qb::shell {

PageEndings::Verdict PageEndings::note(Clock::time_point now) {
  if (given_up_) return Verdict::give_up;
  while (!recent_.empty() && now - recent_.front() >= kWithin) recent_.pop_front();
  recent_.push_back(now);
  given_up_ = static_cast<int>(recent_.size()) >= kMostEndings;
  return given_up_ ? Verdict::give_up : Verdict::reopen;
}

}  // namespace qb::shell
