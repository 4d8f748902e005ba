// Stop days in the record file "停送": recording a range, the check the
// order loading makes, listing and removing.
#include "orders/stop_days.h"

#include <gtest/gtest.h>

#include "data/record_file.h"
#include "support/temp_dir.h"

namespace {

class StopDaysTest : public ::testing::Test {
 protected:
  TempDir dir_;
  RecordFile records_{dir_.path()};
  StopDays stops_{records_};
};

TEST_F(StopDaysTest, ARangeIsOneRecordPerDayInTheLayoutTheCheckReads) {
  const StopDays::Added a = stops_.add("7", {2024, 2, 28, 15, 30, 0, 0}, {2024, 3, 1});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.added, 3);  // 28 and 29 February, 1 March
  // The file holds the day at midnight in field 1 and the id in field 2.
  ASSERT_TRUE(records_.selectTable("停送"));
  ASSERT_EQ(records_.count(), 3);
  records_.goTo(2);
  EXPECT_EQ(records_.read(1), "2024年2月29日");
  EXPECT_EQ(records_.read(2), "7");

  EXPECT_EQ(stops_.isStopDay("7", {2024, 2, 29, 18, 0, 0, 0}),
            StopDays::Stop::Stopped);  // any time of that day
  EXPECT_EQ(stops_.isStopDay("7", {2024, 3, 2}), StopDays::Stop::Delivers);
  EXPECT_EQ(stops_.isStopDay("70", {2024, 2, 29}), StopDays::Stop::Delivers);
  EXPECT_EQ(stops_.isStopDay("", {2024, 2, 29}), StopDays::Stop::Delivers);

  // Recording again adds only the days not yet recorded.
  const StopDays::Added again = stops_.add("7", {2024, 3, 1}, {2024, 3, 2});
  EXPECT_EQ(again.added, 1);
  EXPECT_EQ(again.already, 1);
  records_.selectTable("停送");
  EXPECT_EQ(records_.count(), 4);
}

TEST_F(StopDaysTest, BadInputIsRefusedAndRecordsNothing) {
  struct Case {
    std::string staff;
    LocalDateTime from, to;
    std::string says;
  } cases[] = {
      {"7a", {2024, 1, 1}, {2024, 1, 1}, "配送员编号只能是数字"},
      {"", {2024, 1, 1}, {2024, 1, 1}, "配送员编号只能是数字"},
      {"7", {2024, 1, 2}, {2024, 1, 1}, "开始日期晚于结束日期"},
      {"7", {2024, 1, 1}, {2025, 1, 1}, "一次最多添加366天"},
  };
  for (const Case& c : cases) {
    const StopDays::Added a = stops_.add(c.staff, c.from, c.to);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, c.says);
  }
  ASSERT_TRUE(stops_.open());
  records_.selectTable("停送");
  EXPECT_EQ(records_.count(), 0);
}

TEST_F(StopDaysTest, ListingFiltersAndRemovingTakesOneRecordPerEntry) {
  ASSERT_TRUE(stops_.add("7", {2024, 5, 1}, {2024, 5, 3}).ok);
  ASSERT_TRUE(stops_.add("8", {2024, 5, 2}, {2024, 5, 2}).ok);
  ASSERT_TRUE(stops_.add("9", {2024, 6, 1}, {2024, 6, 1}).ok);

  EXPECT_EQ(stops_.list("", {2024, 5, 2}, {2024, 5, 2}),
            (std::vector<StopRecord>{{{2024, 5, 2}, "7"}, {{2024, 5, 2}, "8"}}));
  EXPECT_EQ(stops_.list("7", {2024, 1, 1}, {2024, 12, 31}).size(), 3u);
  EXPECT_EQ(stops_.list("", {2024, 1, 1}, {2024, 12, 31}).size(), 5u);

  // A record holding a time of day is no stop of that day, for one day as
  // for a range of any length.
  records_.selectTable("停送");
  ASSERT_TRUE(records_.append({"2024-05-02 08:00", "6"}));
  EXPECT_EQ(stops_.isStopDay("6", {2024, 5, 2}), StopDays::Stop::Delivers);
  for (const DayStamp first : {DayStamp::ofDate(2024, 5, 2), DayStamp::ofDate(2020, 1, 1)}) {
    const auto read = stops_.keysBetween(first, DayStamp::ofDate(2024, 6, 1));
    ASSERT_TRUE(read);
    const auto& keys = *read;
    EXPECT_EQ(keys.size(), first.seconds == DayStamp::ofDate(2024, 5, 2).seconds ? 4u : 5u);
    EXPECT_TRUE(keys.count(StopDays::key("9", DayStamp::ofDate(2024, 6, 1).text())));
    EXPECT_TRUE(keys.count(StopDays::key("8", DayStamp::ofDate(2024, 5, 2).text())));
    EXPECT_FALSE(keys.count(StopDays::key("6", DayStamp::ofDate(2024, 5, 2).text())));
  }
  EXPECT_FALSE(stops_.keysBetween(DayStamp::ofDate(2024, 5, 2), DayStamp::ofDate(2024, 5, 1))
                   ->count(StopDays::key("8", DayStamp::ofDate(2024, 5, 2).text())));

  // Removing: listed entries go, an entry with no record is not counted.
  EXPECT_EQ(stops_.remove({{{2024, 5, 2}, "7"}, {{2024, 5, 2}, "8"}, {{2024, 7, 7}, "7"}}), 2);
  EXPECT_EQ(stops_.isStopDay("7", {2024, 5, 2}), StopDays::Stop::Delivers);
  EXPECT_EQ(stops_.isStopDay("7", {2024, 5, 3}), StopDays::Stop::Stopped);
  EXPECT_EQ(stops_.isStopDay("8", {2024, 5, 2}), StopDays::Stop::Delivers);
  EXPECT_EQ(stops_.list("", {2024, 1, 1}, {2024, 12, 31}).size(), 4u);
}

}  // namespace
