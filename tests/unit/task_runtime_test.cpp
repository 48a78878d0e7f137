/*
 * Tests TaskRuntime, which runs tasks on a fixed pool of threads and runs blocking work elsewhere,
 * answering each piece of blocking work through its callback. Each spawn and spawn_blocking
 * returns a task number, counted from 1 across both kinds in the order they are called. Shutting
 * the runtime down, or destroying it, answers pending and later blocking work with "task N was
 * cancelled" and leaves started work running. If no thread can be made for blocking work, the
 * process ends.
 */
#include "shell/task_runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <system_error>
#include <thread>

namespace qb::shell {
namespace {

TEST(TaskRuntime, BlockingWorkAnswersOnThePoolWithoutHoldingIt) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<Result<int>> answered;
  std::promise<void> other_task_ran;
  TaskRuntime runtime(1);  // joined before the promises above go away

  runtime.spawn([&] {
    runtime.spawn_blocking<int>(
        [released] {
          released.wait();
          return Result<int>(42);
        },
        [&](Result<int> result) { answered.set_value(std::move(result)); });
  });
  // The pool's only thread is free while the blocking work waits.
  runtime.spawn([&] { other_task_ran.set_value(); });
  // The pool has one thread, so this returns only if the first task gave that thread back while
  // its blocking work still waits.
  other_task_ran.get_future().get();

  // Release only after the check above, so the blocking work is known to have been waiting during
  // it.
  release.set_value();
  const Result<int> result = answered.get_future().get();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), 42);
}

TEST(TaskRuntime, ShutdownAnswersAWaitingFlowWithCancelledAndTheFlowRunsOn) {
  // The blocking work outlives the runtime: what it touches is shared with it.
  struct Flow {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> finished;
  };
  auto flow = std::make_shared<Flow>();
  auto finished = flow->finished.get_future();
  auto runtime = std::make_unique<TaskRuntime>(2);
  std::promise<std::string> answered;
  std::promise<std::uint64_t> numbered;

  const std::uint64_t task = runtime->spawn([&] {
    numbered.set_value(runtime->spawn_blocking<int>(
        [flow] {
          flow->released.wait();
          flow->finished.set_value();
          return Result<int>(1);
        },
        [&](Result<int> result) { answered.set_value(result.ok() ? "ok" : result.error()); }));
  });
  EXPECT_EQ(task, 1U);
  EXPECT_EQ(numbered.get_future().get(), 2U);

  // Destroying the runtime answers the still blocked flow with cancelled before the flow is
  // released.
  runtime.reset();
  EXPECT_EQ(answered.get_future().get(), "task 2 was cancelled");
  flow->release.set_value();
  finished.get();  // nothing stops a started flow
}

TEST(TaskRuntime, SpawnsAfterShutdownAreCancelledAtOnce) {
  TaskRuntime runtime(1);
  runtime.shutdown();
  std::string task_text;
  std::string blocking_text;
  runtime.spawn([] { FAIL() << "must not run"; }, [&](std::string text) { task_text = std::move(text); });
  runtime.spawn_blocking<int>([] { return Result<int>(1); },
                              [&](Result<int> result) { blocking_text = result.ok() ? "ok" : result.error(); });
  // Both answers are checked without waiting, so after shutdown each callback is called within the
  // spawn call itself.
  EXPECT_EQ(task_text, "task 1 was cancelled");
  EXPECT_EQ(blocking_text, "task 2 was cancelled");
}

TEST(TaskRuntimeDeathTest, WorkerThatCannotStartEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // other tests' runtimes may have threads running
  EXPECT_DEATH(
      {
        TaskRuntime runtime(1, [](std::function<void()> body) -> std::thread {
          // The first thread the factory makes is the pool's; the second, for the blocking work,
          // fails with EAGAIN, whose text the expected message ends with.
          static int started = 0;
          if (started++ == 0) return std::thread(std::move(body));  // the pool's thread
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
        std::promise<void> never;
        runtime.spawn_blocking<int>([] { return Result<int>(1); }, [](Result<int>) {});
        never.get_future().wait();
      },
      "OS can't spawn worker thread: Resource temporarily unavailable");
}

}  // namespace
}  // namespace qb::shell
