// The delivery list of a day over a real record file 订单: which orders a
// staff member delivers that day, paused and cancelled ones left out,
// several orders of one customer and product as one line, the lines in the
// order of staff and address.
#include "orders/delivery_list.h"

#include <gtest/gtest.h>

#include "data/record_file.h"
#include "station/app_context.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

long long day(int d) { return DayStamp::ofDate(2024, 9, d).seconds; }

class DeliveryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<AppContext>(dir_.str(), Deployment{}, clock_, prompts_);
    ASSERT_TRUE(app_->records().openTable("订单"));
    app_->staffCache().replace({StaffRow{"501", "刘强", "配送员", "", "", "", "", "", "2", "9"},
                                StaffRow{"502", "陈伟", "配送员", "", "", "", "", "", "2", "10"}});
  }

  struct Order {
    std::string customer, address, goods = "鲜牛奶";
    int quantity = 1;
    int first = 1, last = 30;
    std::string staff = "9", status = "4", stop = "";
  };
  void add(const Order& o) {
    RecordFile& r = app_->records();
    r.selectTable("订单");
    ++n_;
    ASSERT_TRUE(r.append({std::to_string(n_), "2024" + std::to_string(n_), "901", o.goods,
                          std::to_string(o.quantity), "0.3", std::to_string(day(o.first)),
                          std::to_string(day(o.last)), "1", o.status, o.customer, "1391234000",
                          "城东", o.address, o.staff, "2.5"}));
    if (!o.stop.empty()) {
      ASSERT_TRUE(r.write("停送日期", "订单", o.stop));
    }
  }

  TempDir dir_;
  FakeClock clock_{LocalDateTime{2024, 9, 1, 9, 0, 0, 0}};
  FakePrompts prompts_;
  std::unique_ptr<AppContext> app_;
  int n_ = 0;
};

TEST_F(DeliveryListTest, WhoGetsWhatOnTheDay) {
  add({.customer = "周晓燕", .address = "建设路18号", .quantity = 2});
  add({.customer = "周晓燕", .address = "建设路18号", .quantity = 1});  // same line
  add({.customer = "周晓燕", .address = "建设路18号", .goods = "酸牛奶"});
  add({.customer = "王芳", .address = "建设路2号", .first = 6});      // starts after
  add({.customer = "李娜", .address = "人民路1号", .last = 4});       // ended before
  add({.customer = "赵敏", .address = "人民路3号", .status = "13"});  // cancelled
  add({.customer = "孙丽", .address = "人民路5号", .stop = "2024-9-1*2024-9-4|2024-9-6"});
  add({.customer = "钱进", .address = "人民路7号", .stop = "2024-9-1*2024-9-6|2024-9-8"});
  add({.customer = "吴刚", .address = "解放路1号", .staff = "10"});
  add({.customer = "郑爽", .address = "东风路9号", .staff = "10"});

  const DeliveryList mine = buildDeliveryList(*app_, DayStamp{day(5)}, "9");
  ASSERT_TRUE(mine.ok);
  EXPECT_EQ(mine.pausedOrders, 1);  // 孙丽: 4..6 September
  std::vector<std::string> got;
  for (const DeliveryLine& l : mine.lines)
    got.push_back(l.customer + l.goods + std::to_string(l.quantity));
  // In the order of the addresses (城东 + 地址).
  EXPECT_EQ(got, (std::vector<std::string>{"钱进鲜牛奶1", "周晓燕鲜牛奶3", "周晓燕酸牛奶1"}));
  EXPECT_EQ(mine.lines[1].address, "城东建设路18号");

  // The whole station: staff 9 before staff 10, each by address.
  const DeliveryList all = buildDeliveryList(*app_, DayStamp{day(5)}, "");
  ASSERT_TRUE(all.ok);
  ASSERT_EQ(all.lines.size(), 5u);
  EXPECT_EQ(all.lines[3].customer, "郑爽");
  EXPECT_EQ(all.lines[4].customer, "吴刚");
  TextGrid grid;
  fillDeliveryGrid(*app_, all, grid);
  EXPECT_EQ(grid.row(0),
            (std::vector<std::string>{"配送员", "姓名", "电话", "地址", "品名", "数量"}));
  EXPECT_EQ(grid.row(1), (std::vector<std::string>{"刘强(9)", "钱进", "1391234000", "城东人民路7号",
                                                   "鲜牛奶", "1"}));
  EXPECT_EQ(grid.cell(5, 0), "陈伟(10)");

  // The first and the last day count; a staff id that is not digits is refused.
  EXPECT_EQ(buildDeliveryList(*app_, DayStamp{day(30)}, "10").lines.size(), 2u);
  EXPECT_TRUE(buildDeliveryList(*app_, DayStamp{day(31)}, "10").lines.empty());
  const DeliveryList bad = buildDeliveryList(*app_, DayStamp{day(5)}, "9 or 1");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.message, "配送员ID应为数字：9 or 1");
}

}  // namespace
