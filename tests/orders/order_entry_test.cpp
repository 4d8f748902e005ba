// Order entry against the real relay and direct connection: loading a staff
// member's day, the grid's rules, saving, deleting, stop days and renewal.
#include "orders/order_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "orders/order_renewal.h"
#include "orders/order_reports.h"
#include "orders/order_totals.h"
#include "orders/stop_days.h"
#include "orders/test_orders.h"
#include "orders_fixture.h"
#include "station/roles.h"

namespace {

using orderstest::day;
using Button = FakePrompts::Button;
using Rows = std::vector<std::vector<std::string>>;

const LocalDateTime kDay{2024, 6, 2};
const LocalDateTime kBefore{2024, 6, 1};

class OrderEntryTest : public orderstest::OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    entry_ = std::make_unique<OrderEntry>(*app_);
  }

  // The grid's data rows without their ids.
  Rows gridRows() {
    Rows out;
    for (int r = 1; r < entry_->grid().rowCount(); ++r) {
      auto cells = entry_->grid().row(r);
      cells.erase(cells.begin());
      out.push_back(cells);
    }
    return out;
  }
  std::vector<std::string> product(const std::string& id) {
    for (const ProductRow& p : *app_->productCache().snapshot())
      if (p.id == id) return {p.id, p.name, p.spec, p.com};
    return {};
  }
  void seedDay(DayStamp d = day(2024, 6, 2)) {
    seed({{d.text(), "11", "1", "鲜牛奶", "袋", 5},
          {d.text(), "11", "2", "酸牛奶", "瓶", 3},
          {d.text(), "12", "1", "鲜牛奶", "袋", 9}});
  }

  std::unique_ptr<OrderEntry> entry_;
};

TEST_F(OrderEntryTest, OpeningLoadsTheMembersRowsOfTheDayWithEmptyColumnsShown) {
  seedDay();
  seedRaw(day(2024, 6, 2).text(), "11", "3", "早餐奶", "盒", "");
  EXPECT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  EXPECT_EQ(entry_->staffName(), "刘强");  // the typed id's name, from the staff cache
  EXPECT_EQ(
      gridRows(),
      (Rows{{"1", "鲜牛奶", "袋", "5"}, {"2", "酸牛奶", "瓶", "3"}, {"3", "早餐奶", "盒", ""}}));
  EXPECT_FALSE(entry_->hasUnsavedChanges());

  // An id nobody has, and one that is no id, go nowhere.
  EXPECT_EQ(entry_->openStaff("99", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Refused);
  EXPECT_EQ(entry_->openStaff("1 or 1", kDay, OrderEntry::Source::Enter),
            OrderEntry::Opened::Refused);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{OrderEntry::kUnknownStaff, "配送员编号只能是数字"}));
  EXPECT_EQ(entry_->staff(), "11");
  EXPECT_EQ(entry_->grid().dataRowCount(), 3);
}

TEST_F(OrderEntryTest, GridRulesForPickingAddingAndArrowKeys) {
  seedDay();
  ASSERT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  TextGrid& g = entry_->grid();
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(g.columnEditable(c), c == OrderEntry::kNumber || c == OrderEntry::kProduct) << c;

  // A loaded row takes no other product: only its quantity is ever saved.
  g.setCurrent(1, OrderEntry::kProduct);
  EXPECT_EQ(entry_->pickProduct(product("3")), OrderEntry::Picked::Refused);
  EXPECT_EQ(prompts_.messages().back(), OrderEntry::kLoadedRowProduct);

  // Down on the last row appends; Down elsewhere does not.
  g.setCurrent(1, 0);
  EXPECT_FALSE(entry_->keyDown());
  g.setCurrent(2, 0);
  EXPECT_TRUE(entry_->keyDown());
  EXPECT_EQ(g.dataRowCount(), 3);
  EXPECT_EQ(g.currentRow(), 3);
  // A product already in the grid: said, and its row becomes current.
  EXPECT_EQ(entry_->pickProduct(product("2")), OrderEntry::Picked::Duplicate);
  EXPECT_EQ(prompts_.messages().back(), OrderEntry::kDuplicate);
  EXPECT_EQ(g.currentRow(), 2);
  EXPECT_EQ(g.currentColumn(), 0);
  EXPECT_EQ(g.cell(3, OrderEntry::kProduct), "");

  // Up removes the last row only while nothing was picked into it, wherever
  // the current row is.
  g.setCurrent(1, 0);
  EXPECT_TRUE(entry_->keyUp());
  EXPECT_EQ(g.dataRowCount(), 2);
  EXPECT_FALSE(entry_->keyUp());
  entry_->addRow();
  g.setCurrent(3, OrderEntry::kProduct);
  EXPECT_EQ(entry_->pickProduct(product("3")), OrderEntry::Picked::Set);
  EXPECT_EQ(g.row(3), (std::vector<std::string>{"", "3", "早餐奶", "盒", ""}));
  EXPECT_FALSE(entry_->keyUp());
  EXPECT_TRUE(entry_->hasUnsavedChanges());

  // A stored row whose name is empty is no blank row: Up leaves it.
  seedRaw(day(2024, 6, 3).text(), "11", "3", "", "盒", "2");
  prompts_.answer(Button::Yes);  // give up the unsaved row
  ASSERT_EQ(entry_->openStaff("11", {2024, 6, 3}, OrderEntry::Source::Enter),
            OrderEntry::Opened::Loaded);
  EXPECT_FALSE(entry_->keyUp());
  EXPECT_EQ(g.dataRowCount(), 1);
  EXPECT_FALSE(entry_->hasUnsavedChanges());

  // The menu opens only while order entry is allowed.
  EXPECT_TRUE(entry_->menuAllowed());
  app_->session().orderEntryAllowed = false;
  EXPECT_FALSE(entry_->menuAllowed());
  EXPECT_EQ(prompts_.messages().back(), OrderEntry::kNoRight);
}

TEST_F(OrderEntryTest, AProductTypedByIdOrPinyinIsPickedOnlyWhenItIsTheOnlyOne) {
  auto products = *app_->productCache().snapshot();
  products.push_back({"4", "鲜牛奶片", "1", "袋", "1", "2", "0", "0", "", "", "", "", "", "*", ""});
  products.push_back({"5", "酸奶", "1", "杯", "1", "2", "0", "0", "", "", "", "", "", "*", ""});
  app_->productCache().replace(products);
  using P = OrderEntry::Picked;
  // Codes: 鲜牛奶 xnn, 酸牛奶 snn, 早餐奶 zcn, 鲜牛奶片 xnnp, 酸奶 sn.
  const struct {
    const char* typed;
    P picked;
    const char* product;  // in the new row
    const char* says;     // the message, if any
  } cases[] = {
      {"ZC", P::Set, "3", nullptr},
      {"3", P::Duplicate, "", OrderEntry::kDuplicate},
      {"xnn", P::Set, "1", nullptr},  // a whole code wins over a longer one
      {"xn", P::Refused, "",
       "有2个乳品的拼音以“xn”开头：鲜牛奶（1）、鲜牛奶片（4）\n请多输入几个字母，或输入乳品编号"},
      {" sn ", P::Set, "5", nullptr},
      {"q", P::Refused, "", "没有这个编号或拼音的乳品：q"},
  };
  TextGrid& g = entry_->grid();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    prompts_.clear();
    const int row = g.addRow();
    g.setCurrent(row, OrderEntry::kProduct);
    EXPECT_EQ(entry_->typeProduct(c.typed), c.picked);
    EXPECT_EQ(g.cell(row, OrderEntry::kProduct), c.product);
    if (c.says)
      EXPECT_EQ(prompts_.messages(), std::vector<std::string>{c.says});
    else
      EXPECT_TRUE(prompts_.messages().empty());
    if (c.picked == P::Set) {
      EXPECT_EQ(g.currentRow(), row);  // on to the quantity
      EXPECT_EQ(g.currentColumn(), OrderEntry::kNumber);
    } else {
      EXPECT_TRUE(entry_->keyUp());  // the blank row goes again
    }
  }
  std::vector<std::string> names;
  for (int r = 1; r < g.rowCount(); ++r) names.push_back(g.cell(r, OrderEntry::kName));
  EXPECT_EQ(names, (std::vector<std::string>{"早餐奶", "鲜牛奶", "酸奶"}));
}

TEST_F(OrderEntryTest, SaveWritesChangesOfTheLoadedMemberAndDayAndKeepsWhatFailed) {
  seedDay();
  ASSERT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  TextGrid& g = entry_->grid();
  g.setCell(1, OrderEntry::kNumber, "6");  // changed
  entry_->addRow();                        // left empty: skipped
  entry_->addRow();
  g.setCurrent(4, OrderEntry::kProduct);
  ASSERT_EQ(entry_->pickProduct(product("3")), OrderEntry::Picked::Set);
  g.setCell(4, OrderEntry::kNumber, "12");

  // Checked before any request: an empty box, another member typed, a bad quantity.
  EXPECT_FALSE(entry_->save("").ok);
  EXPECT_FALSE(entry_->save("12").ok);
  g.setCell(4, OrderEntry::kNumber, "1.5");
  EXPECT_FALSE(entry_->save("11").ok);
  EXPECT_EQ(prompts_.messages().back(), "第4行的数量应为0到99999的整数");
  EXPECT_EQ(stored("`staff`='11'").size(), 2u);

  g.setCell(4, OrderEntry::kNumber, "12");
  const OrderEntry::Saved s = entry_->save("11");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.written, 2);
  EXPECT_EQ(s.failed, 0);
  EXPECT_EQ(stored("`staff`='11'"), (Rows{{"1717257600", "11", "1", "鲜牛奶", "袋", "6"},
                                          {"1717257600", "11", "2", "酸牛奶", "瓶", "3"},
                                          {"1717257600", "11", "3", "早餐奶", "盒", "12"}}));
  // The grid is the day reloaded, with the new row's id.
  EXPECT_EQ(g.dataRowCount(), 3);
  EXPECT_FALSE(g.cell(3, OrderEntry::kId).empty());
  EXPECT_FALSE(entry_->hasUnsavedChanges());

  // A row the server refuses stays in the grid and is counted.
  auto c = db();
  ASSERT_TRUE(c->run("CREATE TRIGGER `refuse_product_2` BEFORE INSERT ON " + table() +
                     " FOR EACH ROW IF NEW.`product`='2' AND NEW.`number`='7' THEN SIGNAL "
                     "SQLSTATE '45000' SET MESSAGE_TEXT='refused'; END IF"))
      << c->error();
  entry_->addRow();
  g.setCurrent(4, OrderEntry::kProduct);
  // Product 2 is in the grid already: delete that row first (asks).
  g.setCurrent(2, 0);
  prompts_.answer(Button::Yes);
  entry_->deleteRow();
  EXPECT_EQ(prompts_.messages().back(), "真");
  g.setCurrent(g.rowCount() - 1, OrderEntry::kProduct);
  ASSERT_EQ(entry_->pickProduct(product("2")), OrderEntry::Picked::Set);
  g.setCell(g.rowCount() - 1, OrderEntry::kNumber, "7");
  const OrderEntry::Saved partly = entry_->save("11");
  EXPECT_EQ(partly.failed, 1);
  EXPECT_EQ(prompts_.messages().back(), "1 行未保存：\n酸牛奶（数量7）：没有写入");
  EXPECT_EQ(g.row(g.rowCount() - 1), (std::vector<std::string>{"", "2", "酸牛奶", "瓶", "7"}));
  EXPECT_TRUE(entry_->hasUnsavedChanges());
}

TEST_F(OrderEntryTest, ASaveReadsTheDayBackAndNamesWhatDidNotLandOrWasThere) {
  seedDay();
  const std::string d = day(2024, 6, 2).text();
  ASSERT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  TextGrid& g = entry_->grid();
  g.setCell(1, OrderEntry::kNumber, "6");  // 鲜牛奶
  g.setCell(2, OrderEntry::kNumber, "8");  // 酸牛奶
  entry_->addRow();
  g.setCurrent(3, OrderEntry::kProduct);
  ASSERT_EQ(entry_->pickProduct(product("3")), OrderEntry::Picked::Set);
  g.setCell(3, OrderEntry::kNumber, "12");

  // Meanwhile another workstation deletes 鲜牛奶 and enters 早餐奶 for the
  // same member and day.
  auto c = db();
  ASSERT_TRUE(c->run("DELETE FROM " + table() + " WHERE `staff`='11' AND `product`='1'"));
  seed({{d, "11", "3", "早餐奶", "盒", 4}});

  const OrderEntry::Saved s = entry_->save("11");
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.written, 1);
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.already, 1);
  ASSERT_FALSE(prompts_.messages().empty());
  EXPECT_EQ(prompts_.messages().back(),
            "1 行未保存：\n鲜牛奶（数量6）：这一行已被删除，数量没有保存；表格中留作新的一行，"
            "保存时重新写入\n早餐奶（数量12）：这一天已有这个乳品的订单（数量4），没有重复写入");
  EXPECT_EQ(stored("`staff`='11'"),
            (Rows{{d, "11", "2", "酸牛奶", "瓶", "8"}, {d, "11", "3", "早餐奶", "盒", "4"}}));
  // The grid is the day as stored, and the quantity that did not land.
  EXPECT_EQ(
      gridRows(),
      (Rows{{"2", "酸牛奶", "瓶", "8"}, {"3", "早餐奶", "盒", "4"}, {"1", "鲜牛奶", "袋", "6"}}));
  EXPECT_TRUE(entry_->hasUnsavedChanges());

  // Saved again, it goes in once, and nothing else is written twice.
  const OrderEntry::Saved again = entry_->save("11");
  EXPECT_EQ(again.written, 1);
  EXPECT_EQ(again.failed + again.already, 0);
  EXPECT_EQ(stored("`staff`='11'"), (Rows{{d, "11", "2", "酸牛奶", "瓶", "8"},
                                          {d, "11", "3", "早餐奶", "盒", "4"},
                                          {d, "11", "1", "鲜牛奶", "袋", "6"}}));
  EXPECT_FALSE(entry_->hasUnsavedChanges());
}

TEST_F(OrderEntryTest, AWriteWhoseAnswerWasLostIsLookedUpAndNeverMadeTwice) {
  seedDay();
  const std::string d = day(2024, 6, 2).text();
  // The relay runs every command; the answer to the first insert never
  // comes back.
  RelayProxy relay(cloudDeployment());
  relay.nextWrite(RelayProxy::Write::LoseReply);
  auto app = contextBehind(relay);
  OrderEntry entry(*app);
  ASSERT_EQ(entry.openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  TextGrid& g = entry.grid();
  entry.addRow();
  g.setCurrent(3, OrderEntry::kProduct);
  ASSERT_EQ(entry.pickProduct(product("3")), OrderEntry::Picked::Set);
  g.setCell(3, OrderEntry::kNumber, "12");

  const OrderEntry::Saved s = entry.save("11");
  ASSERT_EQ(relay.writesSeen(), 1);
  EXPECT_EQ(s.written, 1);
  EXPECT_EQ(s.failed, 0);
  EXPECT_TRUE(prompts_.messages().empty());
  EXPECT_FALSE(entry.hasUnsavedChanges());
  ASSERT_EQ(g.dataRowCount(), 3);
  EXPECT_FALSE(g.cell(3, OrderEntry::kId).empty());
  entry.save("11");
  EXPECT_EQ(count("`staff`='11' and `product`='3'"), 1);

  // The personal renewal through the relay: a row whose answer was lost is
  // found in the order day, and "真" is true.
  const int writesBefore = relay.writesSeen();
  relay.nextWrite(RelayProxy::Write::LoseReply);
  entry.setViaRelay([] { return true; });
  prompts_.answerText("2024年6月2日");
  EXPECT_EQ(entry.openStaff("11", {2024, 6, 3}, OrderEntry::Source::Enter),
            OrderEntry::Opened::Renewed);
  ASSERT_GT(relay.writesSeen(), writesBefore);
  EXPECT_EQ(prompts_.messages().back(), "真");
  EXPECT_EQ(count("`date`='" + day(2024, 6, 3).text() + "'"), 3);
  EXPECT_EQ(entry.grid().dataRowCount(), 3);
}

TEST_F(OrderEntryTest, DeletingAsksAndOnlyTheLoadedRowGoes) {
  seedDay();
  ASSERT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  TextGrid& g = entry_->grid();
  // A row never saved goes without a word.
  entry_->addRow();
  g.setCurrent(3, 0);
  entry_->deleteRow();
  EXPECT_EQ(g.dataRowCount(), 2);
  EXPECT_TRUE(prompts_.shown().empty());

  g.setCurrent(1, 0);
  prompts_.answer(Button::No);
  entry_->deleteRow();
  EXPECT_EQ(count("`staff`='11'"), 2);

  // An id cell that is not digits never reaches a delete.
  g.setCell(1, OrderEntry::kId, g.cell(1, OrderEntry::kId) + " or 1=1");
  entry_->deleteRow();
  EXPECT_EQ(prompts_.messages().back(), "这一行的ID不对，不能删除");
  EXPECT_EQ(count(), 3);

  // A delete the server refuses says so and keeps the row.
  g.setCell(1, OrderEntry::kId, g.cell(1, OrderEntry::kId).substr(0, g.cell(1, 0).find(' ')));
  auto c = db();
  ASSERT_TRUE(c->run("CREATE TRIGGER `keep_rows` BEFORE DELETE ON " + table() +
                     " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='kept'"))
      << c->error();
  prompts_.answer(Button::Yes);
  entry_->deleteRow();
  EXPECT_EQ(prompts_.messages().back(), "删除失败：网络或服务器错误");
  EXPECT_EQ(g.dataRowCount(), 2);
  ASSERT_TRUE(c->run("DROP TRIGGER `keep_rows`"));

  prompts_.answer(Button::Yes);
  entry_->deleteRow();
  EXPECT_EQ(prompts_.messages().back(), "真");
  EXPECT_EQ(g.dataRowCount(), 1);
  EXPECT_EQ(count("`staff`='11'"), 1);
  EXPECT_EQ(count(), 2);
}

// "撤销续单" asks with the count, deletes only the rows it counted and says
// what the day read back shows, also when a reply or the request is lost.
TEST_F(OrderEntryTest, UndoingARenewalDeletesTheCountedRowsAndSaysWhatReallyWent) {
  seedDay();
  const std::string d = day(2024, 6, 2).text();
  seed({{day(2024, 6, 3).text(), "11", "1", "鲜牛奶", "袋", 5}});
  RelayProxy relay(cloudDeployment());
  auto app = contextBehind(relay);
  OrderEntry entry(*app);
  ASSERT_EQ(entry.openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);

  // 否: nothing goes.
  prompts_.answer(Button::No);
  EXPECT_EQ(entry.undoRenewal(false, kDay), RenewalResult::Cancelled);
  EXPECT_EQ(
      prompts_.last().text,
      "撤销续单：将删除2024年6月2日配送员刘强（11）的订单，共 2 行。删除后不能恢复，确定删除吗？");
  EXPECT_EQ(count(), 4);

  // 是, and the relay's answer is lost: the day read back says it went.
  relay.nextWrite(RelayProxy::Write::LoseReply);
  prompts_.answer(Button::Yes);
  EXPECT_EQ(entry.undoRenewal(false, kDay), RenewalResult::Done);
  EXPECT_EQ(prompts_.messages().back(), "已删除2024年6月2日配送员刘强（11）的订单 2 行");
  EXPECT_EQ(entry.grid().dataRowCount(), 0);
  EXPECT_EQ(entry.staff(), "11");       // the member's empty day, ready for new rows
  EXPECT_EQ(count("`staff`='11'"), 1);  // the other day stays

  // Every member of the day; the request is lost while another workstation
  // enters a row: nothing went, and the new row is named apart.
  relay.nextWrite(RelayProxy::Write::LoseRequest, [&] {
    seed({{d, "13", "3", "早餐奶", "盒", 4}});
  });
  prompts_.answer(Button::Yes);
  EXPECT_EQ(entry.undoRenewal(true, kDay), RenewalResult::Failed);
  EXPECT_NE(prompts_.texts(FakePrompts::Kind::YesNo).back().find("：1 名配送员，共 1 行。"),
            std::string::npos);
  EXPECT_EQ(prompts_.messages().back(),
            "已删除2024年6月2日全部配送员的订单 0 行\n1 行没有删除（网络或服务器错误），请重试"
            "\n另有 1 行是其他电脑在此期间新录入的，没有删除");
  prompts_.answer(Button::Yes);
  EXPECT_EQ(entry.undoRenewal(true, kDay), RenewalResult::Done);
  EXPECT_EQ(prompts_.messages().back(), "已删除2024年6月2日全部配送员的订单 2 行");
  EXPECT_EQ(count("`date`='" + d + "'"), 0);
  EXPECT_EQ(count(), 1);

  // A day without rows asks nothing; an accountant may not.
  prompts_.clear();
  EXPECT_EQ(entry.undoRenewal(true, kDay), RenewalResult::Nothing);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"2024年6月2日全部配送员没有订单"});
  auto accountant = context("会计");
  EXPECT_EQ(OrderRenewal(*accountant).undo("11", {2024, 6, 3}).kind, RenewalResult::Refused);
  EXPECT_EQ(prompts_.messages().back(), kNoRightMessage);
  EXPECT_EQ(count(), 1);
}

TEST_F(OrderEntryTest, UnsavedChangesAskBeforeAnotherMemberIsLoaded) {
  seedDay();
  ASSERT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  entry_->grid().setCell(1, OrderEntry::kNumber, "50");
  prompts_.answer(Button::No);
  EXPECT_EQ(entry_->openStaff("12", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Kept);
  EXPECT_EQ(prompts_.last().text, OrderEntry::kDiscard);
  EXPECT_EQ(entry_->staff(), "11");
  EXPECT_EQ(entry_->grid().cell(1, OrderEntry::kNumber), "50");
  prompts_.answer(Button::Yes);
  EXPECT_EQ(entry_->openStaff("12", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  EXPECT_EQ(gridRows(), (Rows{{"1", "鲜牛奶", "袋", "9"}}));
  EXPECT_EQ(count("`number`='50'"), 0);
}

TEST_F(OrderEntryTest, AStopDayRefusesTheMemberAndLeavesTheGrid) {
  seedDay();
  ASSERT_EQ(entry_->openStaff("12", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Loaded);
  ASSERT_TRUE(StopDays(app_->records()).add("11", kDay, kDay).ok);
  EXPECT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Picker, {"11", "刘强"}),
            OrderEntry::Opened::Refused);
  EXPECT_EQ(prompts_.messages().back(), "刘强：选择今日停送");
  EXPECT_EQ(entry_->staff(), "12");
  EXPECT_EQ(gridRows(), (Rows{{"1", "鲜牛奶", "袋", "9"}}));
  EXPECT_EQ(StopDays(app_->records()).isStopDay("11", kBefore), StopDays::Stop::Delivers);
}

TEST_F(OrderEntryTest, AnUnreadableStopFileRefusesLoadingAndRenewal) {
  seed({{day(2024, 6, 1).text(), "11", "1", "鲜牛奶", "袋", 5}});
  // Something that is not a record file where 停送 belongs: it is refused
  // and left as it is.
  const auto path = app_->records().filePath(StopDays::kTable);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "not a record file";
  ASSERT_FALSE(app_->records().isOpen(StopDays::kTable));

  EXPECT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Picker, {"11", "刘强"}),
            OrderEntry::Opened::Refused);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"刘强：停送记录文件打不开，无法核对是否停送，没有载入订单"}));
  EXPECT_EQ(entry_->staff(), "");

  const RenewalResult all = OrderRenewal(*app_).renewAll(kBefore, kDay);
  EXPECT_EQ(all.kind, RenewalResult::Failed);
  EXPECT_EQ(all.message, "停送记录文件打不开，无法核对是否停送，没有续单");
  EXPECT_EQ(count("`date`='" + day(2024, 6, 2).text() + "'"), 0);
  EXPECT_FALSE(StopDays(app_->records()).add("11", kDay, kDay).ok);

  // The totals and the handout sheets would count stopped staff: refused.
  TotalsFilter filter;
  filter.start = kDay;
  const TotalsResult totals = queryOrderTotals(*app_, filter, {});
  EXPECT_EQ(totals.kind, TotalsResult::Failed);
  EXPECT_EQ(totals.message, "停送记录文件打不开，无法核对是否停送，无法合计");
  EXPECT_EQ(orderreports::buildHandoutSheets(*app_, kDay, "").message,
            "停送记录文件打不开，无法核对是否停送，没有生成交接单");
}

TEST_F(OrderEntryTest, AFailedReadIsAnErrorNeverARenewal) {
  seedDay();
  auto dead = deadContext();
  OrderEntry entry(*dead);
  EXPECT_EQ(entry.openStaff("11", kDay, OrderEntry::Source::Picker, {"11", "刘强"}),
            OrderEntry::Opened::Failed);
  EXPECT_EQ(prompts_.shown().size(), 1u);
  EXPECT_EQ(prompts_.messages()[0].rfind("读取订单失败：", 0), 0u);
  // Nothing is saved from a grid whose day could not be read.
  entry.addRow();
  EXPECT_FALSE(entry.save("11").ok);
  EXPECT_EQ(count(), 3);
}

TEST_F(OrderEntryTest, RenewalForAllStaffSkipsMembersWithOrdersOrStopped) {
  // Source day: members 11, 12 and 13. Target day: 12 has orders, 13 stops.
  const DayStamp src = day(2024, 6, 1), dst = day(2024, 6, 2);
  seed({{src.text(), "11", "1", "鲜牛奶", "袋", 5},
        {src.text(), "11", "2", "酸牛奶", "瓶", 3},
        {src.text(), "12", "1", "鲜牛奶", "袋", 9},
        {src.text(), "13", "3", "早餐奶", "盒", 4},
        {dst.text(), "12", "2", "酸牛奶", "瓶", 1}});
  ASSERT_TRUE(StopDays(app_->records()).add("13", kDay, kDay).ok);

  prompts_.answerText("2024年6月1日");
  prompts_.answer(Button::Yes);  // everyone
  prompts_.answer(Button::Ok);   // the row count
  EXPECT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Picker, {"11", "刘强"}),
            OrderEntry::Opened::Renewed);
  const auto shown = prompts_.shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, OrderEntry::kRenewPrompt);
  EXPECT_EQ(shown[0].initial, "2024年6月1日");
  EXPECT_EQ(shown[1].text, "选择是→全部续单，选择否→配送员刘强个人续单");
  EXPECT_NE(shown[2].text.find("1 名配送员，共 2 行"), std::string::npos) << shown[2].text;
  EXPECT_NE(shown[2].text.find("已有订单的配送员 1 人不续单"), std::string::npos);
  EXPECT_NE(shown[2].text.find("停送的配送员 1 人不续单"), std::string::npos);
  EXPECT_EQ(shown[3].text.rfind("续单成功！", 0), 0u);
  EXPECT_EQ(stored("`date`='" + dst.text() + "'"),
            (Rows{{dst.text(), "12", "2", "酸牛奶", "瓶", "1"},
                  {dst.text(), "11", "1", "鲜牛奶", "袋", "5"},
                  {dst.text(), "11", "2", "酸牛奶", "瓶", "3"}}));
  // The grid shows the order day, reloaded with the new ids.
  EXPECT_EQ(gridRows(), (Rows{{"1", "鲜牛奶", "袋", "5"}, {"2", "酸牛奶", "瓶", "3"}}));
  EXPECT_EQ(*entry_->day(), kDay);

  // Renewing everyone again copies nothing: they all have orders now.
  prompts_.clear();
  const RenewalResult again = OrderRenewal(*app_).renewAll(kBefore, kDay);
  EXPECT_EQ(again.kind, RenewalResult::Nothing);
  EXPECT_EQ(count("`date`='" + dst.text() + "'"), 3);

  // "停止" in the progress window before the writing: nothing is written, and
  // the user is told so.
  const DayStamp later = day(2024, 6, 3);
  const RenewalResult stopped =
      OrderRenewal(*app_).renewAll(kBefore, {2024, 6, 3}, [&](int percent, const std::string&) {
        if (percent != 10) return;
        EXPECT_TRUE(app_->progress().stoppable());
        app_->progress().requestStop();
      });
  EXPECT_EQ(stopped.kind, RenewalResult::Cancelled);
  EXPECT_EQ(stopped.message, "已停止续单，没有写入任何订单");
  EXPECT_EQ(count("`date`='" + later.text() + "'"), 0);
  EXPECT_FALSE(app_->progress().running());
}

TEST_F(OrderEntryTest, PersonalRenewalByEitherPathThenTheOrderDayIsShown) {
  const DayStamp src = day(2024, 6, 1), dst = day(2024, 6, 2), next = day(2024, 6, 3);
  seed({{src.text(), "11", "1", "鲜牛奶", "袋", 5},
        {src.text(), "11", "2", "酸牛奶", "瓶", 3},
        {src.text(), "12", "1", "鲜牛奶", "袋", 9}});

  // Enter: no second question, the direct bulk insert.
  prompts_.answerText("2024-6-1");
  EXPECT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Renewed);
  EXPECT_EQ(prompts_.messages().back(), "真");
  EXPECT_EQ(count("`date`='" + dst.text() + "'"), 2);
  EXPECT_EQ(count("`date`='" + dst.text() + "' and `staff`='12'"), 0);
  // A save now writes into the order day, never the source day.
  entry_->grid().setCell(1, OrderEntry::kNumber, "77");
  ASSERT_TRUE(entry_->save("11").ok);
  EXPECT_EQ(stored("`number`='77'")[0][0], dst.text());
  EXPECT_EQ(stored("`date`='" + src.text() + "' and `staff`='11'")[0][5], "5");

  // The picker's "否" through the relay, row by row.
  entry_->setViaRelay([] { return true; });
  prompts_.clear();
  prompts_.answerText("2024年6月1日");
  prompts_.answer(Button::No);
  EXPECT_EQ(entry_->openStaff("11", {2024, 6, 3}, OrderEntry::Source::Picker, {"11", "刘强"}),
            OrderEntry::Opened::Renewed);
  EXPECT_EQ(prompts_.messages().back(), "真");
  EXPECT_EQ(count("`date`='" + next.text() + "'"), 2);
  EXPECT_EQ(entry_->grid().dataRowCount(), 2);
}

TEST_F(OrderEntryTest, PersonalRenewalNamesTheRowsItLeftOut) {
  const std::string src = day(2024, 6, 1).text();
  seed({{src, "11", "1", "鲜牛奶", "袋", 5}});
  seedRaw(src, "11", "2", "酸牛奶", "瓶", "100000");
  seedRaw(src, "11", "", "早餐奶", "盒", "3");
  for (const bool viaRelay : {false, true}) {
    SCOPED_TRACE(viaRelay);
    const LocalDateTime target = viaRelay ? LocalDateTime{2024, 6, 3} : kDay;
    entry_->setViaRelay([viaRelay] { return viaRelay; });
    prompts_.clear();
    prompts_.answerText("2024年6月1日");
    EXPECT_EQ(entry_->openStaff("11", target, OrderEntry::Source::Enter),
              OrderEntry::Opened::Renewed);
    EXPECT_EQ(prompts_.messages().back(),
              "续单1行\n以下2行没有续单：\n酸牛奶（数量100000）：数量应为0到99999的整数"
              "\n早餐奶（数量3）：乳品编号只能是数字");
    EXPECT_EQ(gridRows(), (Rows{{"1", "鲜牛奶", "袋", "5"}}));
  }
}

TEST_F(OrderEntryTest, RenewalRefusalsWriteNothing) {
  seed({{day(2024, 6, 1).text(), "11", "1", "鲜牛奶", "袋", 5}});
  struct Case {
    std::string typed;
    std::string says;
  } cases[] = {
      {"昨天", "“昨天”不是日期，例如：2024年6月1日"},
      {"2024年6月2日", "续单的日期不能是订单日期本身"},
      {"2024-5-1", "2024年5月1日没有可续的订单"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    prompts_.clear();
    prompts_.answerText(c.typed);
    EXPECT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Empty);
    EXPECT_EQ(prompts_.messages().back(), c.says);
  }
  // Cancelling the input box leaves an empty grid for new rows of that day.
  prompts_.clear();
  prompts_.answerCancel();
  EXPECT_EQ(entry_->openStaff("11", kDay, OrderEntry::Source::Enter), OrderEntry::Opened::Empty);
  EXPECT_EQ(entry_->grid().dataRowCount(), 0);
  EXPECT_EQ(entry_->staff(), "11");
  EXPECT_EQ(count(), 1);
  // Everyone from the same day is refused as well.
  EXPECT_EQ(OrderRenewal(*app_).renewAll(kDay, kDay).kind, RenewalResult::Refused);
}

// The loading bar shown by an action is gone when the action ends, on the
// paths through an empty day too (a renewal that found nothing, a save to a
// day that had no orders).
TEST_F(OrderEntryTest, TheLoadingBarIsHiddenWhenEveryActionEnds) {
  seed({{day(2024, 6, 1).text(), "11", "1", "鲜牛奶", "袋", 5}});
  std::vector<int> bar;
  entry_->setProgress([&](int percent, const std::string&) { bar.push_back(percent); });
  const LocalDateTime empty{2024, 6, 5};
  const std::function<void()> actions[] = {
      // A renewal from a day without orders into a day without orders.
      [&] {
        prompts_.answerText("2024-5-1");
        EXPECT_EQ(entry_->openStaff("11", empty, OrderEntry::Source::Enter),
                  OrderEntry::Opened::Empty);
      },
      // No renewal: an empty grid for that day.
      [&] {
        prompts_.answerCancel();
        EXPECT_EQ(entry_->openStaff("11", empty, OrderEntry::Source::Enter),
                  OrderEntry::Opened::Empty);
      },
      // A save of a new row to that day.
      [&] {
        entry_->addRow();
        entry_->grid().setCurrent(1, OrderEntry::kProduct);
        ASSERT_EQ(entry_->pickProduct(product("2")), OrderEntry::Picked::Set);
        entry_->grid().setCell(1, OrderEntry::kNumber, "4");
        EXPECT_TRUE(entry_->save("11").ok);
      },
      // A day with orders, and a read of a day without.
      [&] {
        EXPECT_EQ(entry_->openStaff("11", kBefore, OrderEntry::Source::Enter),
                  OrderEntry::Opened::Loaded);
      },
      [&] {
        EXPECT_EQ(entry_->loadStaffOrders("11", {2024, 7, 1}), OrderEntry::Load::NoRows);
      },
  };
  int step = 0;
  for (const auto& act : actions) {
    SCOPED_TRACE(step++);
    bar.clear();
    act();
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), -1);
  }
  EXPECT_EQ(count("`date`='" + DayStamp::of(empty).text() + "'"), 1);
}

TEST_F(OrderEntryTest, TestOrdersOnlyForTheHolderWhereTheDeploymentAllows) {
  EXPECT_FALSE(testOrdersOffered(*app_));  // off by default
  Deployment on = cloudDeployment();
  on.stressTestOrders = true;
  auto clerk = context("订单录入员", &on);
  EXPECT_FALSE(testOrdersOffered(*clerk));
  EXPECT_FALSE(generateTestOrders(*clerk).ok);

  auto holder = context("超级管理员", &on);
  holder->staffCache().replace({app_->staffCache().snapshot()->at(0)});
  holder->productCache().replace(
      {app_->productCache().snapshot()->at(0), app_->productCache().snapshot()->at(1)});
  int lastDay = 0;
  const TestOrders t = generateTestOrders(*holder, [&](int d, int days) {
    EXPECT_EQ(d, lastDay + 1);
    EXPECT_EQ(days, 186);
    lastDay = d;
  });
  ASSERT_TRUE(t.ok) << t.message;
  EXPECT_EQ(t.rows, 186 * 2);
  EXPECT_EQ(count(), 186 * 2);
  // 1 September 2019 plus 1..186 days: 2 September 2019 to 5 March 2020
  // (February 2020 has 29 days); quantities 1..50.
  const Rows rows = stored();
  EXPECT_EQ(rows.front()[0], day(2019, 9, 2).text());
  EXPECT_EQ(rows.back()[0], day(2020, 3, 5).text());
  for (const auto& r : rows) {
    const long long n = std::stoll(r[5]);
    ASSERT_TRUE(n >= 1 && n <= 50) << n;
  }

  // "停止" in the progress window, which counts the days: whole days are
  // written, and the message says how many.
  const TestOrders stopped = generateTestOrders(*holder, [&](int d, int days) {
    EXPECT_EQ(holder->progress().total(), days);
    EXPECT_TRUE(holder->progress().stoppable());
    if (d == 3) holder->progress().requestStop();
  });
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.days, 3);
  EXPECT_EQ(stopped.message, "已停止：已写入 3 天共 6 行测试订单，其余 183 天没有写入");
  EXPECT_EQ(count(), 186 * 2 + 3 * 2);
  EXPECT_FALSE(holder->progress().running());
}

}  // namespace
