#pragma once

namespace qb::shell {

// The signals that ask the program to end from outside: SIGTERM (a logout,
// `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed terminal). The
// program handles them as a close, which needs the web engine's own
// processes alive until the page has written its last changes. But a
// terminal signals its whole foreground process group and a logout every
// process of the session, so those processes get the same signal and, by
// its default action, would end before the page could write anything.
//
// Blocks the three signals in the calling thread, which every thread it
// starts later, and every process they start, inherits: the engine's
// processes then hold such a signal pending and end, as before, when the
// program has gone. One thread of the program's own keeps them unblocked, so
// the program itself still receives them: by their default action until it
// installs handlers. Once per process; call it on the main thread before the
// web engine starts its threads or processes.
void hold_ending_signals_from_children();

// For its lifetime, unblocks the three signals in the calling thread, so that
// a program started meanwhile for the user (the default browser) can be ended
// by them as usual. A signal that arrives meanwhile is the program's as any.
class EndingSignalsUnheld {
 public:
  EndingSignalsUnheld();
  ~EndingSignalsUnheld();
  EndingSignalsUnheld(const EndingSignalsUnheld&) = delete;
  EndingSignalsUnheld& operator=(const EndingSignalsUnheld&) = delete;

 private:
  bool was_held_;
};

}  // namespace qb::shell
