// The shared progress counter: steps inside steps, stopping, and who is told.
#include "station/progress_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// A Run starts a step when it is made and finishes it when it is destroyed. Only the outermost
// step reports Started and Finished. The inner step's start and end, like each set, arrive as a
// plain update, which makes the four dots here: set(1), inner start, set(250), inner end. Ending
// the inner step gives back the outer step's total, count and text.
TEST(ProgressCounter, AStepInsideAStepShowsItsOwnCountsThenGivesTheOuterOnesBack) {
  ProgressCounter counter;
  std::string told;
  counter.setWatcher([&](ProgressCounter::Event e) {
    told += e == ProgressCounter::Event::Started    ? "S"
            : e == ProgressCounter::Event::Finished ? "F"
                                                    : ".";
  });
  {
    ProgressCounter::Run outer(counter, 3, "正在续单", true);
    counter.set(1, "正在续单：张三");
    EXPECT_TRUE(counter.stoppable());
    {
      // Made without the stoppable flag, so this step cannot be stopped even inside a stoppable
      // one.
      ProgressCounter::Run inner(counter, 500, "正在写入订单");
      counter.set(250);
      EXPECT_EQ(counter.total(), 500);
      EXPECT_EQ(counter.what(), "正在写入订单");
      EXPECT_FALSE(counter.stoppable());
    }
    EXPECT_EQ(counter.total(), 3);
    EXPECT_EQ(counter.done(), 1);
    EXPECT_EQ(counter.what(), "正在续单：张三");
    EXPECT_TRUE(counter.running());
  }
  EXPECT_FALSE(counter.running());
  EXPECT_EQ(told, "S....F");
  // A finish without a step is nothing.
  counter.finish();
  EXPECT_EQ(told, "S....F");
}

TEST(ProgressCounter, AStopAskedForLastsUntilTheNextStepAndOnlyWhileOneRuns) {
  ProgressCounter counter;
  counter.requestStop();
  EXPECT_FALSE(counter.stopRequested());  // nothing runs
  counter.start(10, "", true);
  counter.requestStop();
  EXPECT_TRUE(counter.stopRequested());
  counter.finish();
  EXPECT_TRUE(counter.stopRequested());  // the step reads it after its end
  counter.start(10);
  EXPECT_FALSE(counter.stopRequested());
  counter.finish();
}

// The watcher was set on the test's thread, so the worker's events never reach it. The counts are
// still kept, and they stay after finish.
TEST(ProgressCounter, OnlyTheWatchersThreadIsTold) {
  ProgressCounter counter;
  int told = 0;
  counter.setWatcher([&](ProgressCounter::Event) { ++told; });
  std::thread worker([&] {
    counter.start(4);
    counter.advance(4);
    counter.finish();
  });
  worker.join();
  EXPECT_EQ(told, 0);
  EXPECT_EQ(counter.done(), 4);
}
