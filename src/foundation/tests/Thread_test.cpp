/*
 * Passes calls between a worker thread and the main run loop in both directions, and checks order,
 * waiting and cancellation. A call handed to another thread runs when that thread's RunLoop is
 * being run, so the tests keep the receiving loop going with runMode until a handed-over call or a
 * flag ends it.
 */
#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace fnd;

TEST(Thread, WorkersHandResultsToTheMainLoopInOrder) {
  ASSERT_TRUE(Thread::isMainThread());
  RunLoop& main = RunLoop::main();
  std::vector<int> results;
  std::vector<bool> onMain;
  constexpr int kCount = 200;
  auto worker = Thread::detachNew(
      [&] {
        EXPECT_FALSE(Thread::isMainThread());
        for (int i = 0; i < kCount; ++i)
          Thread::performOnMainThread([&, i] {
            results.push_back(i);
            onMain.push_back(Thread::isMainThread());
            // The last call stops the loop. As calls run in the order they were handed over, all
            // 200 results are in place by then.
            if (i == kCount - 1) main.stop();
          });
      },
      "worker");
  EXPECT_EQ(main.runMode(Mode::Default(), Date::now().adding(60)), RunResult::Stopped);
  worker->join();
  EXPECT_TRUE(worker->isFinished());
  ASSERT_EQ(results.size(), size_t(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(results[size_t(i)], i);
    EXPECT_TRUE(onMain[size_t(i)]);
  }
}

TEST(Thread, WaitUntilDoneFromWorkerAndOwnRunLoop) {
  RunLoop& main = RunLoop::main();
  std::atomic<bool> stopped{false};
  int value = 0;
  auto worker = Thread::create([&] {
    // Waits for the main thread to run the call, then serves its own loop until cancelled.
    Thread::performOnMainThread([&] { value = 42; }, true);
    EXPECT_EQ(value, 42);
    // Does not wait, so the worker goes straight on to serve its own loop while the main one
    // stops.
    Thread::performOnMainThread([&] { main.stop(); });
    while (!stopped) RunLoop::current().runMode(Mode::Default(), Date::now().adding(0.05));
  });
  ASSERT_TRUE(worker->start());
  EXPECT_FALSE(worker->start());
  main.runMode(Mode::Default(), Date::now().adding(60));
  std::thread::id ranOn;
  // Waiting for the result works because the worker keeps running its loop in slices of 0.05
  // seconds. The flag that ends those slices may be set only after this call has returned, or the
  // wait might find nobody serving it.
  Thread::performOnThread(worker, [&] { ranOn = std::this_thread::get_id(); }, true);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  stopped = true;
  worker->join();
  EXPECT_TRUE(worker->isFinished());
}

TEST(Thread, CancelFlagAndName) {
  std::atomic<bool> sawCancel{false};
  auto t = Thread::create([&] {}, "prober");
  EXPECT_EQ(t->name(), "prober");
  EXPECT_EQ(t->runLoop(), nullptr);  // not started
  // Declared ahead of the assignment so that the body can refer to its own thread. It is set
  // before start, so the worker never sees it empty.
  std::shared_ptr<Thread> self;
  self = Thread::create([&] {
    while (!self->isCancelled()) Thread::sleepForTimeInterval(0.001);
    sawCancel = true;
  });
  self->start();
  self->cancel();
  self->join();
  EXPECT_TRUE(sawCancel);
}
