#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "lib/result.h"

namespace qb::shell {

// The asynchronous runtime behind the page commands that wait (the browser
// sign-ins): a worker pool that runs command tasks, and blocking worker threads,
// one per flow, whose waits never occupy a pool thread.
//
// Every task and blocking job gets a number, counted from 1 per runtime. While a
// blocking job runs, whoever handed it over only holds a continuation; when the
// runtime shuts down, each waiting continuation is answered at once with
// "task N was cancelled". The job itself is not stopped: it runs to its end and
// its result is dropped (a started sign-in still stores what it obtains).
//
// Failing to start a thread is not an error a caller can handle: the process
// ends at once with "OS can't spawn worker thread: " and the system's text.
class TaskRuntime {
 public:
  // Starts a thread running the given function; throws std::system_error when
  // the system cannot start one. Replaceable for tests.
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;

  // `pool_threads` 0 picks one per processor (at least two).
  explicit TaskRuntime(unsigned pool_threads = 0, ThreadStarter start_thread = {});
  ~TaskRuntime();  // shuts down
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  TaskRuntime(TaskRuntime&&) = delete;
  TaskRuntime& operator=(TaskRuntime&&) = delete;

  // The process's runtime, created on first use. It is never torn down: the
  // process ends under it, and a flow waiting on the browser must not hold up
  // the exit. Any thread.
  static TaskRuntime& shared();

  // Runs `task` on the worker pool and returns its number. When the runtime is
  // shut down before the task starts, `cancelled` gets "task N was cancelled"
  // instead. Any thread.
  std::uint64_t spawn(std::function<void()> task, std::function<void(std::string)> cancelled = {});

  // Runs `work` on a new blocking worker thread; when it ends, `then` runs on the
  // worker pool with its result. When the runtime shuts down first, `then` gets
  // the failure "task N was cancelled" on the shutting-down thread. `then` runs
  // exactly once. Any thread.
  template <typename T>
  std::uint64_t spawn_blocking(std::function<Result<T>()> work, std::function<void(Result<T>)> then) {
    auto answer = std::make_shared<std::function<void(Result<T>)>>(std::move(then));
    return spawn_blocking_erased(
        [work = std::move(work), answer]() -> std::function<void()> {
          auto result = std::make_shared<Result<T>>(work());
          return [answer, result] { (*answer)(std::move(*result)); };
        },
        [answer](std::string text) { (*answer)(fail(std::move(text))); });
  }

  // Stops the pool: tasks not yet started and waits not yet answered get
  // "task N was cancelled"; running tasks finish first. Later spawns are
  // cancelled at once. Idempotent. Not from a pool thread.
  void shutdown();

  struct Core;

 private:
  // `work` runs on the blocking thread and gives the continuation to run on the pool.
  std::uint64_t spawn_blocking_erased(std::function<std::function<void()>()> work,
                                      std::function<void(std::string)> cancelled);

  std::shared_ptr<Core> core_;
};

// The text of a wait that the runtime cancelled.
std::string cancelled_text(std::uint64_t task_number);

}  // namespace qb::shell
