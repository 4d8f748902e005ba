// The mall orders tab against the real stand-in: a station with an open
// shop, goods, two registered delivery staff and orders placed the way the
// mall takes them. Covers the state table and the filters, assignment and
// the save into 订单 (duplicates, partial saves), the new-order poller with
// a live and an expired session, stop requests and their dates, the staff
// change, the online statistics and the delivery list of a day.
#include "mall/mall_orders.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <deque>
#include <functional>
#include <thread>

#include "data/record_file.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "mall/mall_lists.h"
#include "mall/new_order_poller.h"
#include "orders/delivery_list.h"
#include "orders/mall_statistics.h"
#include "store_connection.h"
#include "support/mall_orders_station.h"
#include "support/station_fixture.h"

namespace {

using stationtest::uniqueMobile;

using Placed = stationtest::PlacedOrder;

std::string admin(const std::string& path, const httplib::Params& params, int* status = nullptr) {
  return stationtest::mallAdmin(path, params, status);
}

long long day(int d) { return DayStamp::ofDate(2024, 9, d).seconds; }

class MallOrdersTest : public stationtest::MallOrdersStation {
 protected:
  void SetUp() override {
    MallOrdersStation::SetUp();
    hooks_.startNewOrderPoller = [this] { ++pollerStarts_; };
  }

  MallOrders orders() { return MallOrders(*app_, hooks_); }

  std::vector<std::string> column(MallOrders& o, int c) {
    std::vector<std::string> out;
    for (int r = 1; r < o.grid().rowCount(); ++r) out.push_back(o.grid().cell(r, c));
    return out;
  }

  MallHooks hooks_;
  int pollerStarts_ = 0;
};

TEST_F(MallOrdersTest, EveryStateAndFilterListsItsOrders) {
  const Placed fresh = place({{"staff", liu_}});
  const Placed delivering = place({{"status", "4"}, {"staff", chen_}});
  const Placed received = place({{"status", "6"}});
  const Placed done = place({{"status", "7"}});
  const Placed asking = place({{"status", "4"}, {"staff", liu_}});
  const Placed paused = place({{"status", "4"}});
  // A pause asked before the station assigned the order: "申请停送" lists it
  // too, since the station must answer it.
  const Placed freshAsking = place();
  ASSERT_EQ(admin("/admin/mall/stop", {{"username", user_}, {"id", asking.id}}), "1");
  ASSERT_EQ(admin("/admin/mall/stop", {{"username", user_}, {"id", paused.id}}), "1");
  ASSERT_EQ(admin("/admin/mall/stop", {{"username", user_}, {"id", freshAsking.id}}), "1");
  ASSERT_TRUE(MallClient(app_->http(), cloudDeployment().mallBase, app_->mall())
                  .answerStop(paused.id, true)
                  .text == "1");

  MallOrders o = orders();
  struct Case {
    int state;
    std::vector<std::string> ids;
  } cases[] = {
      {0, {fresh.id, freshAsking.id}},
      {1, {delivering.id, asking.id, paused.id}},
      {2, {received.id}},
      {3, {done.id}},
      {4, {paused.id}},
      {5, {asking.id, freshAsking.id}},
      {-1, {fresh.id, delivering.id, received.id, done.id, asking.id, paused.id, freshAsking.id}},
  };
  for (const Case& c : cases) {
    o.setStateIndex(c.state);
    o.query();
    EXPECT_EQ(column(o, MallOrders::kId), c.ids) << "state " << c.state;
    EXPECT_EQ(o.deliverVisible(), c.state == 0);
    EXPECT_EQ(o.statusLine(), "查询到" + std::to_string(c.ids.size()) + "条数据");
  }
  // The row: eight items, an empty area kept in its place.
  o.setStateIndex(0);
  o.query();
  EXPECT_EQ(o.grid().row(1), (std::vector<std::string>{fresh.id, fresh.orderNo, "鲜牛奶", "周晓燕",
                                                       "13912340001", "", "建设路18号", liu_}));
  EXPECT_EQ(o.footLine(), "B2B商城新订单：2条");

  // Filters: a staff id of digits is sent, "12a" is not; the order number.
  o.setStateIndex(1);
  o.staffFilter = liu_;
  o.query();
  EXPECT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{asking.id}));
  o.staffFilter = liu_ + "a";
  o.query();
  EXPECT_EQ(column(o, MallOrders::kId).size(), 3u);
  o.staffFilter.clear();
  o.orderNoFilter = delivering.orderNo;
  o.query();
  EXPECT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{delivering.id}));
}

TEST_F(MallOrdersTest, SaveAssignsCopiesEveryLineOnceAndMovesTheOrderNumber) {
  const Placed first = place({{"staff", liu_}, {"quantity", "2"}});
  const Placed second = place({{"staff", chen_}, {"goods", yogurt_}});
  MallOrders o = orders();
  o.query();
  ASSERT_EQ(o.grid().dataRowCount(), 2);
  ASSERT_EQ(o.deliverCaption(), "配送");
  // The count per staff member comes first; Cancel sends nothing.
  const std::string summary = "将把2个订单交给以下配送员：\n刘强（商城ID " + liu_ +
                              "）：1个订单\n陈伟（商城ID " + chen_ +
                              "）：1个订单\n交给商城后不能撤回，确定配送吗？";
  prompts_.answer(FakePrompts::Button::Cancel);
  EXPECT_FALSE(o.save());
  EXPECT_EQ(prompts_.last().text, summary);
  EXPECT_EQ(assignedTo(first.id), "0");
  EXPECT_EQ(records(), 0);
  EXPECT_TRUE(o.save());
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel).back(), summary);
  EXPECT_EQ(prompts_.messages().back(), "订单信息已经同步到本地！");
  EXPECT_EQ(app_->settings().get(setting::kMallLastOrderNo), second.orderNo);  // the newest
  EXPECT_EQ(pollerStarts_, 1);
  EXPECT_EQ(o.grid().dataRowCount(), 0);  // both went into delivery
  ASSERT_EQ(records(), 2);

  RecordFile& r = app_->records();
  r.first();
  ASSERT_TRUE(r.find("订单编号", first.orderNo));
  EXPECT_EQ(r.read("订单ID"), first.id);
  EXPECT_EQ(r.read("产品编号"), milk_);
  EXPECT_EQ(r.read("数量"), "2");
  EXPECT_EQ(r.read("状态"), "4");  // read after the assignment: in delivery
  EXPECT_EQ(r.read("员工ID"), liu_);
  EXPECT_EQ(r.read("姓名"), "周晓燕");
  EXPECT_EQ(r.read("单价"), "2.5");  // the product whose mall goods id matches
  EXPECT_EQ(r.read("停送日期"), "");

  // A "保存" listing of the same orders (in delivery now) adds nothing.
  o.setStateIndex(1);
  o.query();
  ASSERT_EQ(o.grid().dataRowCount(), 2);
  o.grid().setCurrent(1, 0);
  o.unsavedOnly = true;
  EXPECT_EQ(o.rightClick({}), MallOrders::Menu::Orders);
  EXPECT_EQ(o.deliverCaption(), "保存");
  EXPECT_TRUE(o.save());
  EXPECT_EQ(records(), 2);
}

TEST_F(MallOrdersTest, AnOrderOfSeveralLinesBecomesThatManyRecords) {
  // The stand-in takes one line per admin order; a detail of three lines is
  // made by hand on the same order through the store.
  const Placed p = place({{"staff", liu_}});
  {
    StoreConnection c(cloudAdmin());
    for (const std::string& g : {yogurt_, milk_}) {
      ASSERT_TRUE(
          c.run("INSERT INTO `order_line` (`order_id`,`goods_id`,`quantity`,`deposit`,"
                "`first_day`,`last_day`) VALUES (" +
                p.id + "," + g + ",1,0.3," + std::to_string(day(1)) + "," +
                std::to_string(day(30)) + ")"));
    }
  }
  MallOrders o = orders();
  o.query();
  ASSERT_TRUE(o.save());
  EXPECT_EQ(records(), 3);  // two of them of the same goods
  o.setStateIndex(1);
  o.query();
  o.grid().setCurrent(1, 0);
  o.unsavedOnly = true;
  ASSERT_EQ(o.rightClick({}), MallOrders::Menu::Orders);
  ASSERT_TRUE(o.save());
  EXPECT_EQ(records(), 3);
}

TEST_F(MallOrdersTest, ASaveIsCompleteOnlyWhenEveryOrderIsDone) {
  // Refused before anything is sent: a row without staff, a staff member
  // the station does not know.
  const Placed none = place();
  MallOrders o = orders();
  o.query();
  EXPECT_FALSE(o.save());
  EXPECT_EQ(prompts_.messages().back(),
            "订单号：" + none.id + "姓名：周晓燕未设置配送员，请设置配送员");
  ASSERT_EQ(admin("/admin/mall/status", {{"username", user_}, {"id", none.id}, {"status", "7"}}),
            "1");

  const std::string stranger = admin(
      "/admin/mall/member",
      {{"username", uniqueMobile()}, {"nickname", "外人"}, {"milkstation", app_->mall().shopId()}});
  place({{"staff", stranger}});
  o.query();
  EXPECT_FALSE(o.save());
  EXPECT_NE(prompts_.messages().back().find("不在本站员工资料中"), std::string::npos);
  EXPECT_EQ(records(), 0);
  StoreConnection(cloudAdmin())
      .run("UPDATE `orders` SET `staff_id`=" + liu_ + " WHERE `staff_id`=" + stranger);

  // One order the mall does not confirm (cancelled meanwhile): the others
  // are still saved, the failed one is named, the number does not move,
  // the flag stays up and "配送" stays.
  const Placed good = place({{"staff", chen_}});
  o.query();
  ASSERT_EQ(o.grid().dataRowCount(), 2);
  const std::string cancelled = o.grid().cell(1, MallOrders::kId);
  ASSERT_EQ(admin("/admin/mall/status", {{"username", user_}, {"id", cancelled}, {"status", "13"}}),
            "1");
  app_->newOrderWatch().raise(good.orderNo, "");
  app_->settings().set(setting::kMallLastOrderNo, "100");
  prompts_.clear();
  EXPECT_FALSE(o.save());
  ASSERT_EQ(prompts_.messages().size(), 1u);
  EXPECT_NE(prompts_.messages()[0].find("订单号：" + cancelled), std::string::npos);
  EXPECT_NE(prompts_.messages()[0].find("商城没有确认配送员"), std::string::npos);
  EXPECT_EQ(prompts_.messages()[0].find("订单号：" + good.id), std::string::npos);
  EXPECT_EQ(app_->settings().get(setting::kMallLastOrderNo), "100");
  EXPECT_EQ(app_->newOrderWatch().flag(), 1);
  EXPECT_TRUE(o.deliverVisible());
  EXPECT_EQ(pollerStarts_, 0);
  EXPECT_EQ(records(), 1);  // the good order's line

  // A detail that is not whole groups of ten is refused, not shifted.
  EXPECT_FALSE(mall::splitRecords("1<br />2<br />3<br />", 10));
  EXPECT_EQ(mall::splitRecords("a<br /><br />c<br />", 3)->at(0),
            (std::vector<std::string>{"a", "", "c"}));
}

// The save takes its orders from the grid before its first request: a
// listing read again while it waits on the mall (every row has moved up one,
// the first order being in delivery) changes nothing it sends or copies.
TEST_F(MallOrdersTest, ASaveSendsTheRowsItStartedWithWhateverTheGridShowsMeanwhile) {
  const Placed a = place({{"staff", liu_}});
  const Placed b = place({{"staff", chen_}});
  const Placed c = place({{"staff", liu_}});
  MallOrders o = orders();
  o.query();
  ASSERT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{a.id, b.id, c.id}));
  bool refreshed = false;
  std::string what;
  app_->http().setWaitHook([&] {
    if (refreshed || app_->progress().done() < 2) return;
    refreshed = true;
    what = app_->progress().what();
    EXPECT_EQ(app_->progress().total(), 3);
    o.query();
  });
  EXPECT_TRUE(o.save());
  app_->http().setWaitHook({});
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(what, "正在保存商城订单：" + b.orderNo + " 周晓燕");
  EXPECT_EQ(assignedTo(a.id), "501");
  EXPECT_EQ(assignedTo(b.id), "502");
  EXPECT_EQ(assignedTo(c.id), "501");
  EXPECT_EQ(recordedOrderIds(), (std::vector<std::string>{a.id, b.id, c.id}));
  EXPECT_FALSE(app_->progress().running());
}

// "停止" while an order is saved: that order is finished, the rest is left
// for the next save, which copies nothing twice.
TEST_F(MallOrdersTest, AStoppedSaveSaysWhatItSavedAndTheNextSaveDoesTheRest) {
  const Placed a = place({{"staff", liu_}});
  const Placed b = place({{"staff", chen_}});
  const Placed c = place({{"staff", liu_}});
  app_->newOrderWatch().raise(c.orderNo, "100");
  app_->settings().set(setting::kMallLastOrderNo, "100");
  MallOrders o = orders();
  o.query();
  app_->http().setWaitHook([&] {
    if (app_->progress().done() >= 2) app_->progress().requestStop();
  });
  EXPECT_FALSE(o.save());
  app_->http().setWaitHook({});
  EXPECT_EQ(prompts_.messages().back(), "保存已停止：已保存2个订单，其余1个订单下次保存时再保存。");
  EXPECT_EQ(recordedOrderIds(), (std::vector<std::string>{a.id, b.id}));
  EXPECT_EQ(assignedTo(c.id), "0");
  EXPECT_EQ(app_->newOrderWatch().flag(), 1);
  EXPECT_EQ(app_->settings().get(setting::kMallLastOrderNo), "100");
  EXPECT_EQ(pollerStarts_, 0);
  EXPECT_TRUE(o.deliverVisible());

  EXPECT_TRUE(o.save());
  EXPECT_EQ(recordedOrderIds(), (std::vector<std::string>{a.id, b.id, c.id}));
  EXPECT_EQ(assignedTo(c.id), "501");
  EXPECT_EQ(app_->newOrderWatch().flag(), 0);
  EXPECT_EQ(app_->settings().get(setting::kMallLastOrderNo), c.orderNo);
}

TEST_F(MallOrdersTest, UnsavedFilterAndEmptyListingWithANewOrder) {
  const Placed saved = place({{"staff", liu_}, {"status", "4"}});
  const Placed unsaved = place({{"staff", chen_}, {"status", "4"}});
  MallOrders o = orders();
  o.setStateIndex(1);
  o.unsavedOnly = true;
  o.query();
  // Save only the first: cut the grid to it.
  o.grid().setRowCount(2);
  o.grid().setCurrent(1, 0);
  ASSERT_EQ(o.rightClick({}), MallOrders::Menu::Orders);
  ASSERT_TRUE(o.save());
  o.setStateIndex(1);
  o.query();
  EXPECT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{unsaved.id}));

  // The new-order listing: state 0 is empty, the flag is up, so the orders
  // in delivery since the saved number are listed for "保存".
  app_->newOrderWatch().raise(unsaved.orderNo, saved.orderNo);
  o.unsavedOnly = false;
  o.setStateIndex(0);
  o.newOrderArrived();
  EXPECT_EQ(o.deliverCaption(), "保存");
  EXPECT_TRUE(o.deliverVisible());
  EXPECT_EQ(o.statusColour(), MallOrders::LineColour::Red);
  EXPECT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{unsaved.id}));
  // A listing that is not empty stays as chosen.
  const Placed fresh = place({{"staff", liu_}});
  o.newOrderArrived();
  EXPECT_EQ(o.deliverCaption(), "配送");
  EXPECT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{fresh.id}));
}

// The poller's window work, run when the test says (standing for the window
// thread's event loop).
struct PostedWork {
  std::mutex m;
  std::deque<std::function<void()>> work;
  NewOrderPoller::Post post() {
    return [this](std::function<void()> f) {
      std::lock_guard lock(m);
      work.push_back(std::move(f));
    };
  }
  int run() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(m);
      now.swap(work);
    }
    for (auto& f : now) f();
    return static_cast<int>(now.size());
  }
};

TEST_F(MallOrdersTest, PollerRaisesOnANewNumberOnlyAndTellsOfAnExpiredSessionOnce) {
  PostedWork posted;
  int rang = 0, expired = 0;
  NewOrderPoller poller(*app_, posted.post(), {[&] { ++rang; }, [&] { ++expired; }},
                        std::chrono::milliseconds(1));
  // No orders yet: nothing.
  EXPECT_TRUE(poller.pass());
  EXPECT_EQ(posted.run(), 0);
  const Placed p = place();
  app_->settings().set(setting::kMallLastOrderNo, p.orderNo);
  EXPECT_TRUE(poller.pass());  // the same number as saved: no ring
  EXPECT_EQ(app_->newOrderWatch().flag(), 0);
  const Placed q = place();
  EXPECT_TRUE(poller.pass());
  EXPECT_EQ(posted.run(), 1);
  EXPECT_EQ(rang, 1);
  const NewOrderWatch::State w = app_->newOrderWatch().state();
  EXPECT_EQ(w.flag, 1);
  EXPECT_EQ(w.latestOrderNo, q.orderNo);
  EXPECT_EQ(w.savedOrderNo, p.orderNo);
  EXPECT_FALSE(poller.pass());  // the flag is up: the watch ends

  // On its thread: a raised flag ends it after one pass.
  poller.start();
  for (int i = 0; i < 200 && poller.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(poller.running());

  // An expired session: no flag, told once, polling goes on.
  app_->newOrderWatch().lower();
  app_->settings().set(setting::kMallLastOrderNo, q.orderNo);
  ASSERT_EQ(stationtest::adminPost("/admin/mall/expire", {{"username", user_}}), 200);
  const Placed r = place();
  (void)r;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(poller.pass());
  EXPECT_EQ(posted.run(), 1);
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(app_->newOrderWatch().flag(), 0);

  // A restart never leaves two: start twice, one thread runs.
  poller.start();
  poller.start();
  EXPECT_TRUE(poller.running());
  poller.stop();
  EXPECT_FALSE(poller.running());
}

TEST_F(MallOrdersTest, StopRequestsTheirDatesAndTheRowColours) {
  const Placed p = place({{"staff", liu_},
                          {"status", "4"},
                          {"first", std::to_string(day(1))},
                          {"last", std::to_string(day(10))}});
  const Placed other = place({{"staff", liu_}, {"status", "4"}});
  MallOrders o = orders();
  o.setStateIndex(1);
  o.unsavedOnly = true;
  o.query();
  o.grid().setCurrent(1, 0);
  o.rightClick({});
  ASSERT_TRUE(o.save());

  ASSERT_EQ(admin("/admin/mall/stop", {{"username", user_},
                                       {"id", p.id},
                                       {"from", std::to_string(day(3))},
                                       {"to", std::to_string(day(5))},
                                       {"asked", std::to_string(day(2))}}),
            "1");
  ASSERT_EQ(admin("/admin/mall/stop", {{"username", user_}, {"id", other.id}}), "1");
  o.setStateIndex(5);
  o.unsavedOnly = false;
  o.query();
  ASSERT_EQ(o.grid().dataRowCount(), 2);
  o.grid().setCurrent(2, 0);
  EXPECT_EQ(o.rightClick({}), MallOrders::Menu::StopRequests);
  prompts_.clear();
  // Asked first; Cancel leaves the request waiting.
  prompts_.answer(FakePrompts::Button::Cancel);
  o.answerStop(true);
  EXPECT_EQ(prompts_.last().text,
            "确定同意订单" + other.orderNo + "（周晓燕）的停送申请吗？答复后不能撤回。");
  EXPECT_EQ(orderField(other.id, "stop_request"), "1");
  o.answerStop(false);  // refuse the other
  o.grid().setCurrent(1, 0);
  o.answerStop(true);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"拒绝停送！", "通过！"}));

  o.setStateIndex(4);
  o.query();
  ASSERT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{p.id}));
  EXPECT_EQ(o.rowMark(1), MallOrders::RowMark::StopWithoutDates);
  prompts_.clear();
  o.fetchStopDates();
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"请选择要更新的数据"}));
  o.grid().setCurrent(1, 0);
  EXPECT_EQ(o.rightClick({}), MallOrders::Menu::UpdateOrders);
  o.fetchStopDates();
  EXPECT_EQ(prompts_.messages().back(), "更新成功！");
  EXPECT_EQ(o.rowMark(1), MallOrders::RowMark::StopWithDates);
  RecordFile& r = app_->records();
  r.first();
  ASSERT_TRUE(r.find("订单编号", p.orderNo));
  EXPECT_EQ(r.read("停送日期"), "2024-9-2*2024-9-3|2024-9-5");

  // The statistics of 1..10 September deduct 3 days × 1 of the order.
  MallStatistics stats(*app_);
  stats.startDate = LocalDateTime{2024, 9, 1};
  stats.endTicked = true;
  stats.endDate = LocalDateTime{2024, 9, 10};
  ASSERT_TRUE(stats.localStatistics());
  ASSERT_EQ(stats.grid().cell(1, 0), milk_);
  EXPECT_EQ(stats.grid().cell(1, 3), "10");
  ASSERT_TRUE(stats.deductStops());
  EXPECT_EQ(stats.grid().cell(1, 3), "7");
  EXPECT_FALSE(stats.deductStops());  // not twice
  EXPECT_EQ(stats.grid().cell(1, 3), "7");

  // The staff member's delivery list: paused on the 4th, delivered on the 6th.
  const DeliveryList paused = buildDeliveryList(*app_, DayStamp::ofDate(2024, 9, 4), liu_);
  ASSERT_TRUE(paused.ok);
  EXPECT_TRUE(paused.lines.empty());
  EXPECT_EQ(paused.pausedOrders, 1);
  const DeliveryList list = buildDeliveryList(*app_, DayStamp::ofDate(2024, 9, 6), liu_);
  ASSERT_EQ(list.lines.size(), 1u);
  EXPECT_EQ(list.lines[0].customer, "周晓燕");
  EXPECT_EQ(list.lines[0].phone, "13912340001");
  EXPECT_EQ(list.lines[0].address, "建设路18号");
  EXPECT_EQ(list.lines[0].goods, "鲜牛奶");
  EXPECT_EQ(list.lines[0].quantity, 1);
}

TEST_F(MallOrdersTest, StaffChangeWritesTheCellOnlyWhenTheMallConfirms) {
  const Placed p = place();
  MallOrders o = orders();
  o.query();
  o.grid().setCurrent(1, MallOrders::kStaff);
  auto pick = [](std::string mallId) {
    return [mallId]() -> std::optional<std::vector<std::string>> {
      return std::vector<std::string>{"501", "刘强", "配送员", "0", "", "", "", "", "2", mallId};
    };
  };
  // Column 7 holds "0": no question. A cancelled picker sends nothing.
  int asked = 0;
  o.rightClick([&]() -> std::optional<std::vector<std::string>> {
    ++asked;
    return std::nullopt;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(o.grid().cell(1, MallOrders::kStaff), "0");
  EXPECT_EQ(prompts_.shown().size(), 0u);
  // A staff member without a mall id is refused.
  o.rightClick(pick(""));
  EXPECT_EQ(prompts_.messages().back(), "刘强没有商城员工ID，请先在员工资料中填写");
  // A member who is not the shop's staff: the mall refuses, the cell stays.
  o.rightClick(pick("1"));
  EXPECT_EQ(prompts_.messages().back(), "商城没有确认，配送员没有更改");
  EXPECT_EQ(o.grid().cell(1, MallOrders::kStaff), "0");
  o.rightClick(pick(liu_));
  EXPECT_EQ(prompts_.messages().back(), "修改成功");
  EXPECT_EQ(o.grid().cell(1, MallOrders::kStaff), liu_);
  // Now column 7 is set: the question comes first, Cancel stops.
  prompts_.answer(FakePrompts::Button::Cancel);
  o.rightClick(pick(chen_));
  EXPECT_EQ(o.grid().cell(1, MallOrders::kStaff), liu_);
  o.query();
  EXPECT_EQ(o.grid().cell(1, MallOrders::kStaff), liu_);  // the mall has it too
  (void)p;
}

// The staff change names its order by id: the listing read again while the
// picker is open moves the order to another row, or takes it off the list.
TEST_F(MallOrdersTest, StaffChangeFollowsItsOrderWhileThePickerIsOpen) {
  const Placed a = place({{"staff", liu_}});
  const Placed b = place({{"staff", liu_}});
  MallOrders o = orders();
  o.query();
  ASSERT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{a.id, b.id}));
  auto pickWhileListingChanges = [&](const std::string& movedAway, const std::string& mallId) {
    return [&, movedAway, mallId]() -> std::optional<std::vector<std::string>> {
      EXPECT_EQ(
          admin("/admin/mall/status", {{"username", user_}, {"id", movedAway}, {"status", "4"}}),
          "1");
      o.query();
      return std::vector<std::string>{"502", "陈伟", "配送员", "0", "", "", "", "", "3", mallId};
    };
  };
  o.grid().setCurrent(2, MallOrders::kStaff);  // b
  prompts_.answer(FakePrompts::Button::Ok);    // "确定要更改配送员吗？"
  o.rightClick(pickWhileListingChanges(a.id, chen_));
  EXPECT_EQ(prompts_.messages().back(), "修改成功");
  EXPECT_EQ(mallStaffOf(b.id), chen_);
  EXPECT_EQ(mallStaffOf(a.id), liu_);
  ASSERT_EQ(column(o, MallOrders::kId), (std::vector<std::string>{b.id}));
  EXPECT_EQ(o.grid().cell(1, MallOrders::kStaff), chen_);

  o.grid().setCurrent(1, MallOrders::kStaff);  // b, which goes into delivery meanwhile
  prompts_.answer(FakePrompts::Button::Ok);
  o.rightClick(pickWhileListingChanges(b.id, liu_));
  EXPECT_EQ(prompts_.messages().back(), "订单（ID " + b.id + "）已不在列表中，配送员没有更改");
  EXPECT_EQ(mallStaffOf(b.id), chen_);
}

TEST_F(MallOrdersTest, OnlineStatisticsCountTheMallsLines) {
  place({{"staff", liu_},
         {"quantity", "2"},
         {"first", std::to_string(day(1))},
         {"last", std::to_string(day(10))}});
  const Placed cancelled = place(
      {{"staff", chen_}, {"first", std::to_string(day(1))}, {"last", std::to_string(day(10))}});
  place({{"staff", chen_},
         {"goods", yogurt_},
         {"first", std::to_string(day(6))},
         {"last", std::to_string(day(20))}});
  ASSERT_EQ(
      admin("/admin/mall/status", {{"username", user_}, {"id", cancelled.id}, {"status", "13"}}),
      "1");
  MallStatistics stats(*app_);
  stats.startDate = LocalDateTime{2024, 9, 5};
  ASSERT_TRUE(stats.onlineStatistics());
  ASSERT_EQ(stats.grid().dataRowCount(), 1);
  EXPECT_EQ(stats.grid().row(1), (std::vector<std::string>{milk_, "鲜牛奶", "袋", "2", "2.5"}));
  stats.endTicked = true;
  stats.endDate = LocalDateTime{2024, 9, 7};
  ASSERT_TRUE(stats.onlineStatistics());
  ASSERT_EQ(stats.grid().dataRowCount(), 2);
  EXPECT_EQ(stats.grid().cell(1, 3), "6");  // 2 × 3 days
  EXPECT_EQ(stats.grid().row(2), (std::vector<std::string>{yogurt_, "酸牛奶", "", "2", ""}));
  // By staff: the level of the staff member (刘强, VIP 2 → rice1).
  stats.staffFilter = liu_;
  ASSERT_TRUE(stats.onlineStatistics());
  EXPECT_EQ(stats.grid().row(1), (std::vector<std::string>{milk_, "鲜牛奶", "袋", "6", "2.3"}));

  // A quantity no order may hold refuses the whole answer (the stand-in
  // takes no such order, so its line is changed through the store).
  const Placed huge = place(
      {{"staff", liu_}, {"first", std::to_string(day(1))}, {"last", std::to_string(day(10))}});
  {
    StoreConnection c(cloudAdmin());
    ASSERT_TRUE(c.run("UPDATE `order_line` SET `quantity`=100000 WHERE `order_id`=" + huge.id));
  }
  EXPECT_FALSE(stats.onlineStatistics());
  EXPECT_EQ(prompts_.messages().back(),
            "在线统计失败：商城返回的数量超出范围（0到99999）：鲜牛奶，数量100000");
  EXPECT_EQ(stats.grid().dataRowCount(), 0);
  EXPECT_EQ(stats.settleCosts(), std::nullopt);  // no statistic to settle

  // An expired session is said, and the grid is only its header.
  ASSERT_EQ(stationtest::adminPost("/admin/mall/expire", {{"username", user_}}), 200);
  prompts_.clear();
  EXPECT_FALSE(stats.onlineStatistics());
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"在线统计失败：商城登录已失效，请重新登录商城"}));
  EXPECT_EQ(stats.grid().dataRowCount(), 0);
  // So are the other pages: the listing says so in its status line.
  MallOrders o = orders();
  o.query();
  EXPECT_EQ(o.statusLine(), "商城登录已失效，请重新登录商城");
}

}  // namespace
