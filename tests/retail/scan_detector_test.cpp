// Keys typed by hand and a scanner's burst.
#include "retail/scan_detector.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanDetector, TellsABurstFromTyping) {
  ScanDetector d;
  // A person: 5 then +, 150 ms apart.
  d.key(1000, "");
  d.key(1150, "5");
  EXPECT_FALSE(d.inBurst());
  EXPECT_FALSE(d.isScan(1300));
  // A scanner: 13 digits 8 ms apart after a pause, Enter 8 ms later.
  d.key(5000, "");
  for (int i = 1; i < 13; ++i) {
    d.key(5000 + 8 * i, "x");
    EXPECT_TRUE(d.inBurst());
  }
  EXPECT_TRUE(d.isScan(5000 + 8 * 13));
  EXPECT_EQ(d.textBeforeBurst(), "");
  // Enter long after the last key is a person's Enter.
  EXPECT_FALSE(d.isScan(5000 + 8 * 12 + 500));
  // Three quick keys are not yet a code.
  d.reset();
  d.key(9000, "12");
  d.key(9005, "12a");
  d.key(9010, "12ab");
  EXPECT_FALSE(d.isScan(9015));
  EXPECT_EQ(d.textBeforeBurst(), "12");
}

}  // namespace
