// The order time window and its watcher.
#include "orders/order_time_window.h"

#include <gtest/gtest.h>

#include "station/session.h"

namespace {

// Wraps the times in quotes as the stored workhours holds them, and sets the flag so a test can
// see the watcher clear it.
void fill(Session& s, const std::string& workhours) {
  s.workhours = "\"" + workhours + "\"";
  s.splitWorkhours();
  s.orderEntryAllowed = true;
}

TEST(OrderTimeWindow, StatusTextAndTheStrictComparison) {
  Session s;
  fill(s, "|835|1630|公司|||||");
  EXPECT_EQ(OrderTimeWindow(s).statusText(), "允许修改订单时间段：8点35分 至 16点30分");
  // The service window's label writes the same parts as they are in workhours.
  EXPECT_EQ(OrderTimeWindow(s).entryWindowText(), "允许修改数据时间段：8:35至16:30");

  Session s2;
  fill(s2, "|800|1700|||||||");
  // With 800 to 1700 the window is open only strictly between the two times: 8:00 and 17:00 are
  // closed, 8:01 and 16:59 are open.
  OrderTimeWindow w(s2);
  struct Case {
    int h, m;
    bool open;
  } cases[] = {{7, 59, false}, {8, 0, false}, {8, 1, true}, {16, 59, true}, {17, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(w.isOpenAt({2024, 5, 1, c.h, c.m, 30}), c.open) << c.h << ":" << c.m;
  }
  Session none;
  fill(none, "|||||||");
  EXPECT_FALSE(OrderTimeWindow(none).configured());
}

TEST(OrderTimeWatcher, ClearsTheFlagWhenTheClockLeavesTheWindow) {
  // 07:59 with the window 800-1700: cleared at once, since 479 is not > 480.
  {
    Session s;
    fill(s, "|800|1700|||||||");
    FakeClock clock({2024, 5, 1, 7, 59, 0});
    OrderTimeWatcher watcher(s, clock, [] {});
    watcher.start();
    watcher.stop();
    EXPECT_FALSE(s.orderEntryAllowed);
  }
  // 08:01: kept until the clock reaches 17:00.
  {
    Session s;
    fill(s, "|800|1700|||||||");
    FakeClock clock({2024, 5, 1, 8, 1, 0});
    std::atomic<int> checks{0};
    std::atomic<bool> allowedAt1659{false};
    // Each check moves the fake clock on one minute, so going from 8:01 (481) to 17:00 (1020)
    // takes 1020 − 481 = 539 checks.
    OrderTimeWatcher watcher(s, clock, [&] {
      ++checks;
      if (clock.now().hour == 16 && clock.now().minute == 59)
        allowedAt1659 = s.orderEntryAllowed.load();
      clock.advanceSeconds(60);
    });
    watcher.start();
    while (watcher.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(allowedAt1659);
    EXPECT_FALSE(s.orderEntryAllowed);
    EXPECT_EQ(checks.load(), 17 * 60 - (8 * 60 + 1));
  }
  // No times set: nothing is watched.
  Session s;
  // With both times empty the window is not configured, so start leaves the watcher stopped and
  // the flag set.
  fill(s, "||||||||");
  FakeClock clock({2024, 5, 1, 3, 0, 0});
  OrderTimeWatcher watcher(s, clock, [] {});
  watcher.start();
  EXPECT_FALSE(watcher.running());
  EXPECT_TRUE(s.orderEntryAllowed);
}

}  // namespace
