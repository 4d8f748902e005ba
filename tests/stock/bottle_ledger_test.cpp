// The bottle and crate ledger against the real station-cloud: owed counts are
// changed relative to the cloud (two workstations at once lose nothing, a
// list loaded earlier overwrites nothing), the day columns and the day file
// are today's, typing slips store nothing, a staff member is added once and
// only after the cloud has the row, and one station never reaches another's.
#include "stock/bottle_ledger.h"

#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "data/numbers.h"
#include "data/text.h"
#include "station/roles.h"
#include "stock/day_file.h"
#include "stock/movement_log.h"
#include "support/relay_proxy.h"
#include "support/station_fixture.h"

namespace {

using stationtest::StationTest;
using Kind = FakePrompts::Kind;
using Button = FakePrompts::Button;

class BottleLedgerTest : public StationTest {
 protected:
  // The station's cloud row of a staff member: recovery_p, recovery_x.
  // What the cloud holds, read by its administrator (another station's row
  // is out of this station's reach).
  std::vector<std::string> owed(const std::string& staffId, const std::string& uid = "") {
    std::vector<MysqlConnection::Row> rows;
    cloudAdmin()
        .adminConnection("hrdb_base")
        ->run("SELECT `recovery_p`, `recovery_x` FROM `recovery` WHERE `staff_id`=" +
                  sqlQuote(staffId) + " and `shop_id`=" + (uid.empty() ? uid_ : uid),
              &rows);
    if (rows.size() != 1) return {"(missing)", "(missing)"};
    return {rows[0][0].value_or(""), rows[0][1].value_or("")};
  }
  std::size_t cloudRows(const std::string& staffId) {
    return text::splitNonEmpty(
               app_->relay()
                   .query("hrdb", "recovery", "`recovery_id`",
                          "`staff_id`=" + sqlQuote(staffId) + " and `shop_id`=" + uid_)
                   .text,
               "<br>")
        .size();
  }
  void setOwed(const std::string& staffId, const std::string& bottles,
               const std::string& crates = "0") {
    ASSERT_TRUE(app_->relay().update(
        "hrdb", "recovery",
        "`recovery_p`=" + sqlQuote(bottles) + ", `recovery_x`=" + sqlQuote(crates),
        "`staff_id`=" + sqlQuote(staffId) + " and `shop_id`=" + uid_));
  }
  // A ledger with the staff member added and selected.
  std::unique_ptr<BottleLedger> ledgerWith(const std::string& staffId, const std::string& name) {
    auto ledger = std::make_unique<BottleLedger>(*app_);
    EXPECT_TRUE(ledger->load());
    EXPECT_TRUE(ledger->addStaff(staffId, name));
    return ledger;
  }
  std::string dayValue(const std::string& staffId, const std::string& key) {
    return DayFile(DayFile::pathFor(dir_.str(), clock_.now())).value(staffId, key).value_or("?");
  }
  int rowOf(BottleLedger& l, const std::string& staffId) {
    return l.list().findRow(BottleLedger::kStaffId, staffId);
  }
};

// Prompts that do something of their own before an input box answers.
class PromptsWithHook : public FakePrompts {
 public:
  std::function<void()> beforeInput;

 protected:
  std::optional<std::string> doInput(const std::string& prompt, const std::string& caption,
                                     const std::string& initial) override {
    if (auto hook = std::exchange(beforeInput, nullptr)) hook();
    return FakePrompts::doInput(prompt, caption, initial);
  }
};

// A movement names its person by the staff id: when the list changes while
// the count is asked (loaded again after another workstation removed a row
// above), the count still goes to the person chosen.
TEST_F(BottleLedgerTest, TheCountGoesToThePersonChosenWhenTheListChangesMeanwhile) {
  PromptsWithHook prompts;
  AppContext app(dir_.str(), cloudDeployment(), clock_, prompts);
  signInLikeTheTest(app);
  BottleLedger ledger(app);
  ASSERT_TRUE(ledger.load());
  for (const char* id : {"301", "302", "303"}) ASSERT_TRUE(ledger.addStaff(id, id));
  ledger.list().setCurrent(rowOf(ledger, "302"), 0);
  prompts.answerText("4");
  prompts.beforeInput = [&] {
    ASSERT_TRUE(app_->relay().remove("hrdb", "recovery", "`staff_id`='301' and `shop_id`=" + uid_));
    ASSERT_TRUE(ledger.load());
  };
  ASSERT_TRUE(ledger.move(Movement::TakeBottles));
  EXPECT_EQ(owed("302")[0], "4");
  EXPECT_EQ(owed("303")[0], "0");
  EXPECT_EQ(ledger.list().cell(rowOf(ledger, "302"), BottleLedger::kOwedBottles), "4");
  EXPECT_EQ(ledger.list().cell(rowOf(ledger, "303"), BottleLedger::kOwedBottles), "0");
  EXPECT_EQ(dayValue("302", "lp"), "4");
}

TEST_F(BottleLedgerTest, FirstTakeAddsToWhatIsOwedAndAnAdditionAddsToTodaysCount) {
  auto ledger = ledgerWith("101", "张三");
  setOwed("101", "5");
  ASSERT_TRUE(ledger->load());
  const int row = rowOf(*ledger, "101");
  ledger->list().setCurrent(row, 0);

  prompts_.answerText("10");
  ASSERT_TRUE(ledger->move(Movement::TakeBottles));
  EXPECT_EQ(prompts_.last().text, "瓶子");
  EXPECT_EQ(prompts_.last().caption, "领取");
  EXPECT_EQ(owed("101")[0], "15");
  EXPECT_EQ(ledger->list().cell(row, 3), "10");
  EXPECT_EQ(ledger->list().cell(row, 7), "15");
  EXPECT_EQ(ledger->list().cell(row, 9), "真");
  EXPECT_EQ(dayValue("101", "lp"), "10");

  // Loaded again the same day: the count is stored, so it is an addition.
  ASSERT_TRUE(ledger->load());
  EXPECT_EQ(ledger->list().cell(row, 3), "10");
  ledger->list().setCurrent(row, 0);
  prompts_.clear();
  prompts_.answer(FakePrompts::Button::Ok);
  prompts_.answerText("3");
  ASSERT_TRUE(ledger->move(Movement::TakeBottles));
  const auto shown = prompts_.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "今天领瓶10瓶，已经保存，需要增加请按确定");
  EXPECT_EQ(shown[1].text, "请输入增加多少瓶");
  EXPECT_EQ(shown[1].caption, "增加领瓶");
  EXPECT_EQ(owed("101")[0], "18");
  EXPECT_EQ(ledger->list().cell(row, 3), "13");
  EXPECT_EQ(dayValue("101", "lp"), "13");
}

TEST_F(BottleLedgerTest, ReturnsAndCratesMoveTheirOwnColumnsAndTheBalanceSaysWhoOwesWhom) {
  auto ledger = ledgerWith("102", "李四");
  setOwed("102", "15", "2");
  ASSERT_TRUE(ledger->load());
  const int row = rowOf(*ledger, "102");
  ledger->list().setCurrent(row, 0);

  prompts_.answerText("20");
  ASSERT_TRUE(ledger->move(Movement::ReturnBottles));
  EXPECT_EQ(prompts_.last().caption, "回收");
  EXPECT_EQ(owed("102"), (std::vector<std::string>{"-5", "2"}));
  EXPECT_EQ(ledger->bottleLabel(), "李四剩余5瓶");
  EXPECT_EQ(ledger->crateLabel(), "李四欠2箱");

  prompts_.answerText("4");
  ASSERT_TRUE(ledger->move(Movement::TakeCrates));
  prompts_.answerText("1");
  ASSERT_TRUE(ledger->move(Movement::ReturnCrates));
  EXPECT_EQ(owed("102"), (std::vector<std::string>{"-5", "5"}));
  EXPECT_EQ(dayValue("102", "hp"), "20");
  EXPECT_EQ(dayValue("102", "lx"), "4");
  EXPECT_EQ(dayValue("102", "hx"), "1");
  EXPECT_EQ(ledger->list().row(row)[5], "4");
  EXPECT_EQ(ledger->list().row(row)[6], "1");
}

TEST_F(BottleLedgerTest, TypingSlipsAndClosedBoxesStoreNothing) {
  auto ledger = ledgerWith("103", "王五");
  const int row = rowOf(*ledger, "103");
  ledger->list().setCurrent(row, 0);
  struct Case {
    const char* typed;  // nullptr: the box is closed
    const char* said;   // the message, or nullptr for none
  };
  const Case firstEntry[] = {
      {nullptr, nullptr},
      {"0", nullptr},
      {"12a", BottleLedger::kBadNumber},
      {"1.5", BottleLedger::kBadNumber},
      {"-3", BottleLedger::kBadNumber},
      {"10000", BottleLedger::kBadNumber},
      {"", BottleLedger::kBadNumber},
  };
  for (Movement m : {Movement::TakeBottles, Movement::TakeCrates}) {
    for (const Case& c : firstEntry) {
      prompts_.clear();
      if (c.typed)
        prompts_.answerText(c.typed);
      else
        prompts_.answerCancel();
      EXPECT_FALSE(ledger->move(m)) << (c.typed ? c.typed : "(closed)");
      const auto messages = prompts_.messages();
      if (c.said) {
        EXPECT_EQ(messages, std::vector<std::string>{c.said});
      } else {
        EXPECT_TRUE(messages.empty());
      }
    }
  }
  EXPECT_EQ(owed("103"), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(ledger->list().cell(row, BottleLedger::dayColumn(Movement::TakeCrates)), "");
  EXPECT_EQ(ledger->list().cell(row, BottleLedger::savedColumn(Movement::TakeCrates)), "");
  EXPECT_FALSE(std::filesystem::exists(DayFile::pathFor(dir_.str(), clock_.now())));

  // An addition may take a slip back, but not below today's count.
  prompts_.answerText("6");
  ASSERT_TRUE(ledger->move(Movement::TakeBottles));
  prompts_.clear();
  prompts_.answer(FakePrompts::Button::Ok);
  prompts_.answerText("-7");
  EXPECT_FALSE(ledger->move(Movement::TakeBottles));
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"今天领瓶只有6瓶，不能减少7瓶"});
  prompts_.answer(FakePrompts::Button::Ok);
  prompts_.answerText("-2");
  ASSERT_TRUE(ledger->move(Movement::TakeBottles));
  EXPECT_EQ(owed("103")[0], "4");
  EXPECT_EQ(dayValue("103", "lp"), "4");
  // Cancel at the confirmation: nothing.
  prompts_.answer(FakePrompts::Button::Cancel);
  EXPECT_FALSE(ledger->move(Movement::TakeBottles));
  EXPECT_EQ(owed("103")[0], "4");

  // No row selected.
  ledger->list().setCurrent(-1, -1);
  prompts_.clear();
  EXPECT_FALSE(ledger->move(Movement::ReturnCrates));
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"请选择要修改回箱的员工"});
}

TEST_F(BottleLedgerTest, AListLoadedEarlierOverwritesNothingAnotherWorkstationStored) {
  auto first = ledgerWith("104", "赵六");
  setOwed("104", "5");
  ASSERT_TRUE(first->load());

  // A second workstation (its own folder and prompts) takes 10 meanwhile.
  TempDir otherDir;
  FakePrompts otherPrompts;
  AppContext other(otherDir.str(), cloudDeployment(), clock_, otherPrompts);
  signInLikeTheTest(other);
  BottleLedger second(other);
  ASSERT_TRUE(second.load());
  ASSERT_TRUE(second.record(Movement::TakeBottles, rowOf(second, "104"), 10));
  EXPECT_EQ(owed("104")[0], "15");

  // The first still shows 5, and takes 3: 18, shown as the cloud has it.
  const int row = rowOf(*first, "104");
  EXPECT_EQ(first->list().cell(row, 7), "5");
  first->list().setCurrent(row, 0);
  prompts_.answerText("3");
  ASSERT_TRUE(first->move(Movement::TakeBottles));
  EXPECT_EQ(owed("104")[0], "18");
  EXPECT_EQ(first->list().cell(row, 7), "18");
  // Each workstation counts its own day.
  EXPECT_EQ(first->list().cell(row, 3), "3");
}

TEST_F(BottleLedgerTest, TwoWorkstationsMovingTheSamePersonAtOnceLoseNothing) {
  auto setup = ledgerWith("105", "孙七");
  constexpr int kEach = 20;
  struct Workstation {
    TempDir dir;
    FakePrompts prompts;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<BottleLedger> ledger;
    int stored = 0;
  };
  Workstation a, b;
  for (Workstation* w : {&a, &b}) {
    w->app = std::make_unique<AppContext>(w->dir.str(), cloudDeployment(), clock_, w->prompts);
    signInLikeTheTest(*w->app);
    w->ledger = std::make_unique<BottleLedger>(*w->app);
    ASSERT_TRUE(w->ledger->load());
  }
  auto work = [&](Workstation& w, Movement bottles, Movement crates) {
    const int row = rowOf(*w.ledger, "105");
    for (int i = 0; i < kEach; ++i) {
      w.stored += w.ledger->record(bottles, row, 2);
      w.stored += w.ledger->record(crates, row, 1);
    }
  };
  std::thread ta(work, std::ref(a), Movement::TakeBottles, Movement::TakeCrates);
  std::thread tb(work, std::ref(b), Movement::ReturnBottles, Movement::TakeCrates);
  ta.join();
  tb.join();
  EXPECT_EQ(a.stored, 2 * kEach);
  EXPECT_EQ(b.stored, 2 * kEach);
  // A took 2 bottles and B returned 2 each time: 0; both took crates.
  EXPECT_EQ(owed("105"), (std::vector<std::string>{"0", std::to_string(2 * kEach)}));
  EXPECT_TRUE(a.prompts.messages().empty());
  EXPECT_TRUE(b.prompts.messages().empty());
  // Each workstation's day file counts its own movements.
  EXPECT_EQ(DayFile(DayFile::pathFor(a.dir.str(), clock_.now())).value("105", "lp"),
            std::to_string(2 * kEach));
  EXPECT_EQ(DayFile(DayFile::pathFor(b.dir.str(), clock_.now())).value("105", "hp"),
            std::to_string(2 * kEach));
}

TEST_F(BottleLedgerTest, TheDayColumnsAndTheFileAreTodaysWhateverDayTheListWasLoaded) {
  auto ledger = ledgerWith("106", "周八");
  const int row = rowOf(*ledger, "106");
  ledger->list().setCurrent(row, 0);
  prompts_.answerText("8");
  ASSERT_TRUE(ledger->move(Movement::TakeBottles));
  const std::string yesterday = DayFile::pathFor(dir_.str(), clock_.now());

  // The list stays open past midnight: the next take is today's first.
  clock_.advanceDays(1);
  prompts_.clear();
  prompts_.answerText("4");
  ASSERT_TRUE(ledger->move(Movement::TakeBottles));
  EXPECT_EQ(prompts_.shown().size(), 1u) << "no confirmation: nothing stored today yet";
  EXPECT_EQ(ledger->list().cell(row, 3), "4");
  EXPECT_EQ(dayValue("106", "lp"), "4");
  EXPECT_EQ(DayFile(yesterday).value("106", "lp"), "8");
  EXPECT_EQ(owed("106")[0], "12");

  // Loading shows today's counts; a day without movements shows none.
  clock_.advanceDays(1);
  ASSERT_TRUE(ledger->load());
  EXPECT_EQ(ledger->list().cell(rowOf(*ledger, "106"), 3), "");
  EXPECT_EQ(ledger->list().cell(rowOf(*ledger, "106"), 7), "12");
}

TEST_F(BottleLedgerTest, DayFilesAreGbkIniFilesAndAFailedWriteIsSaid) {
  auto ledger = ledgerWith("107", "吴九");
  const int row = rowOf(*ledger, "107");
  ledger->list().setCurrent(row, 0);
  // Another staff member's section and a comment stay as they were.
  const std::string path = DayFile::pathFor(dir_.str(), clock_.now());
  EXPECT_EQ(path, dir_.str() + "/date/2024年6月1日.ini");
  std::filesystem::create_directories(dir_ / "date");
  writeFileBytes(path, text::toGbk("; 瓶箱\r\n[999]\r\nlp=7\r\n"));
  prompts_.answerText("5");
  ASSERT_TRUE(ledger->move(Movement::ReturnBottles));
  EXPECT_EQ(readFileBytes(path), text::toGbk("; 瓶箱\r\n[999]\r\nlp=7\r\n[107]\r\nhp=5\r\n"));

  // Today's file can't be written (a folder stands in its place): the cloud
  // took the count, and the user is told the day file did not.
  clock_.advanceDays(1);
  std::filesystem::create_directories(DayFile::pathFor(dir_.str(), clock_.now()));
  prompts_.clear();
  prompts_.answerText("2");
  // The movement reads today's file first and can't: nothing is stored.
  EXPECT_FALSE(ledger->move(Movement::ReturnBottles));
  ASSERT_EQ(prompts_.messages().size(), 1u);
  EXPECT_NE(prompts_.messages()[0].find("无法读取"), std::string::npos);
  EXPECT_EQ(owed("107")[0], "-5");
  // A write that fails after the cloud took the count says so, and the day
  // column and its saved flag stay as the day file has them.
  const std::vector<std::string> shown = ledger->list().row(row);
  prompts_.clear();
  EXPECT_FALSE(ledger->record(Movement::ReturnBottles, row, 2));
  ASSERT_EQ(prompts_.messages().size(), 1u);
  EXPECT_NE(prompts_.messages()[0].find("没有写进记录文件"), std::string::npos);
  EXPECT_EQ(owed("107")[0], "-7");
  EXPECT_EQ(ledger->list().cell(row, 4), shown[4]);
  EXPECT_EQ(ledger->list().cell(row, 10), shown[10]);
  EXPECT_EQ(ledger->list().cell(row, 7), "-7");
}

TEST_F(BottleLedgerTest, AStaffMemberIsAddedOnceAndOnlyWithTheCloudRowReadBack) {
  BottleLedger ledger(*app_);
  ASSERT_TRUE(ledger.load());
  ASSERT_TRUE(ledger.addStaff("108", "O'Neil \\ 郑"));
  const int row = rowOf(ledger, "108");
  ASSERT_GE(row, 1);
  EXPECT_TRUE(isDigits(ledger.list().cell(row, 0)));
  EXPECT_EQ(ledger.list().cell(row, 2), "O'Neil \\ 郑");
  EXPECT_FALSE(ledger.list().cell(row, 13).empty());
  EXPECT_EQ(ledger.list().currentRow(), row);

  // Listed already: only selected.
  ledger.list().setCurrent(-1, -1);
  EXPECT_FALSE(ledger.addStaff("108", "O'Neil \\ 郑"));
  EXPECT_EQ(ledger.list().currentRow(), row);
  EXPECT_EQ(prompts_.messages().back(), BottleLedger::kExists);

  // Added by another workstation since this list was loaded: the cloud
  // says so, and no second row is made.
  BottleLedger stale(*app_);
  ASSERT_TRUE(stale.load());
  ASSERT_TRUE(ledger.addStaff("109", "冯十"));
  EXPECT_FALSE(stale.addStaff("109", "冯十"));
  EXPECT_EQ(prompts_.messages().back(), BottleLedger::kExists);
  EXPECT_GE(rowOf(stale, "109"), 1);
  EXPECT_EQ(cloudRows("109"), 1u);

  // An id that is not digits never reaches the relay.
  EXPECT_FALSE(ledger.addStaff("1 or 1=1", "x"));
  EXPECT_EQ(ledger.list().dataRowCount(), 2);

  // The cloud can't be reached: nothing is added.
  Deployment dead = cloudDeployment();
  dead.relayBase = "http://127.0.0.1:1";
  AppContext offline(dir_.str(), dead, clock_, prompts_);
  signInLikeTheTest(offline);
  BottleLedger cut(offline);
  EXPECT_FALSE(cut.load());
  EXPECT_FALSE(cut.addStaff("110", "陈"));
  EXPECT_EQ(cut.list().dataRowCount(), 0);
}

// A staff member leaves the ledger only while owing nothing, as the cloud
// says at that moment, and only after a yes; a movement stored meanwhile
// keeps the row, and what happened is said.
TEST_F(BottleLedgerTest, AStaffMemberIsTakenOffOnlyWithNothingOwed) {
  auto ledger = ledgerWith("121", "卫一");
  ASSERT_TRUE(ledger->addStaff("122", "蒋二"));
  setOwed("121", "3");
  EXPECT_FALSE(ledger->removeStaff(rowOf(*ledger, "121")));
  EXPECT_EQ(prompts_.messages().back(),
            "卫一的余数不为零（瓶：3，箱：0），瓶箱都还清后才能移出台账");
  EXPECT_EQ(ledger->list().cell(rowOf(*ledger, "121"), BottleLedger::kOwedBottles), "3");
  setOwed("121", "0");

  prompts_.answer(Button::No);
  EXPECT_FALSE(ledger->removeStaff(rowOf(*ledger, "121")));
  EXPECT_EQ(prompts_.last().text, "将卫一移出瓶箱台账（余数为零）。确定吗？");
  EXPECT_EQ(cloudRows("121"), 1u);
  prompts_.answer(Button::Yes);
  EXPECT_TRUE(ledger->removeStaff(rowOf(*ledger, "121")));
  EXPECT_EQ(prompts_.messages().back(), "已将卫一移出瓶箱台账");
  EXPECT_EQ(cloudRows("121"), 0u);
  EXPECT_EQ(rowOf(*ledger, "121"), -1);

  // Another workstation hands out bottles between the question and the
  // delete: the row stays, with the count now owed.
  RelayProxy proxy(cloudDeployment());
  AppContext behind(dir_.str(), proxy.deployment(), clock_, prompts_);
  signInLikeTheTest(behind);
  BottleLedger near(behind);
  ASSERT_TRUE(near.load());
  proxy.beforeNextWrite([&] { setOwed("122", "2"); });
  prompts_.answer(Button::Yes);
  EXPECT_FALSE(near.removeStaff(rowOf(near, "122")));
  EXPECT_EQ(prompts_.messages().back(), "没有移出蒋二：期间余数有变动，或网络或服务器错误");
  EXPECT_EQ(cloudRows("122"), 1u);
  EXPECT_EQ(near.list().cell(rowOf(near, "122"), BottleLedger::kOwedBottles), "2");

  // An accountant may; a delivery staff member may not.
  auto driver = context("配送员");
  BottleLedger theirs(*driver);
  theirs.list().addRow({"1", "122", "蒋二"});
  EXPECT_FALSE(theirs.removeStaff(1));
  EXPECT_EQ(prompts_.messages().back(), kNoRightMessage);
}

TEST_F(BottleLedgerTest, AFailedWriteChangesNothingAndAnotherStationIsOutOfReach) {
  auto ledger = ledgerWith("111", "褚");
  setOwed("111", "3");
  // Another station has a ledger row for a staff id of the same number.
  const std::string otherUser = makeTestAccount();
  const std::string otherUid = stationtest::accountUid(*app_, otherUser);
  ASSERT_TRUE(
      cloudAdmin()
          .adminConnection("hrdb_base")
          ->run("INSERT INTO `recovery` (`staff_id`, `staff_name`, `recovery_p`, `recovery_x`, "
                "`shop_id`) VALUES ('111', '别站', '40', '4', " +
                otherUid + ")"));
  ASSERT_TRUE(ledger->load());
  EXPECT_EQ(ledger->list().dataRowCount(), 1);
  const int row = rowOf(*ledger, "111");
  ASSERT_TRUE(ledger->record(Movement::TakeBottles, row, 2));
  EXPECT_EQ(owed("111")[0], "5");
  EXPECT_EQ(owed("111", otherUid), (std::vector<std::string>{"40", "4"}));

  Deployment dead = cloudDeployment();
  dead.relayBase = "http://127.0.0.1:1";
  TempDir otherDir;
  AppContext offline(otherDir.str(), dead, clock_, prompts_);
  signInLikeTheTest(offline);
  BottleLedger cut(offline);
  cut.list().addRow({"1", "111", "褚", "", "", "", "", "5", "0"});
  cut.list().setCurrent(1, 0);
  prompts_.clear();
  prompts_.answerText("9");
  EXPECT_FALSE(cut.move(Movement::TakeBottles));
  EXPECT_EQ(prompts_.messages().size(), 1u);
  EXPECT_EQ(cut.list().row(1)[3], "");
  EXPECT_EQ(cut.list().row(1)[7], "5");
  EXPECT_FALSE(std::filesystem::exists(DayFile::pathFor(otherDir.str(), clock_.now())));
}

// Every relay request can time out after the relay ran it. A movement whose
// reply never came is judged by the row read again against the count read
// right before the write: stored, not stored, or unknown; the count moves
// once, and only a movement known to be stored is logged and counted for
// the day.
TEST_F(BottleLedgerTest, AWriteWhoseReplyWasLostIsToldAsWhatReallyHappened) {
  RelayProxy proxy(cloudDeployment());
  TempDir folder;
  FakePrompts prompts;
  AppContext app(folder.str(), proxy.deployment(), clock_, prompts);
  signInLikeTheTest(app);
  BottleLedger ledger(app);
  ASSERT_TRUE(ledger.load());
  using W = RelayProxy::Write;
  struct Case {
    const char* what;
    W how;
    bool otherTakes;  // another workstation takes 10 meanwhile
    bool cutOff;      // station-cloud is out of reach from then on
    bool stored;
    const char* owed;  // in the cloud afterwards (5 before)
    std::string said;  // the beginning of the last message
  } cases[] = {
      {"the reply is lost after the relay stored it", W::LoseReply, false, false, true, "9",
       "服务器没有回复，但读回的欠数表明这次领瓶已经保存"},
      {"the request is lost", W::LoseRequest, false, false, false, "5", BottleLedger::kNotChanged},
      {"the reply is lost and another workstation took some meanwhile", W::LoseReply, true, false,
       false, "19",
       "保存结果不明：服务器没有回复，期间这位员工的欠数又被其他电脑改过（保存前5，现在19）"},
      {"the reply is lost and station-cloud stops", W::LoseReply, false, true, false, "9",
       "保存结果不明：服务器没有回复，也无法读回欠数"},
  };
  int staff = 120;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proxy.cutOff(false);
    const std::string id = std::to_string(++staff);
    ASSERT_TRUE(ledger.addStaff(id, "员工" + id));
    setOwed(id, "5");
    prompts.clear();
    prompts.answerText("4");
    proxy.nextWrite(c.how,
                    c.otherTakes ? std::function<void()>([&] {
                      EXPECT_TRUE(app_->relay().update(
                          "hrdb", "recovery", "`recovery_p`=`recovery_p`+10",
                          "`staff_id`=" + sqlQuote(id) + " and `shop_id`=" + uid_));
                    })
                                 : nullptr,
                    c.cutOff);
    ledger.list().setCurrent(rowOf(ledger, id), 0);
    EXPECT_EQ(ledger.move(Movement::TakeBottles), c.stored);
    EXPECT_EQ(owed(id)[0], c.owed);
    ASSERT_FALSE(prompts.messages().empty());
    EXPECT_EQ(prompts.messages().back().rfind(c.said, 0), 0u) << prompts.messages().back();
    const int row = rowOf(ledger, id);
    EXPECT_EQ(ledger.list().cell(row, 3), c.stored ? "4" : "");
    EXPECT_EQ(ledger.list().cell(row, 9), c.stored ? "真" : "");
    EXPECT_EQ(DayFile(DayFile::pathFor(folder.str(), clock_.now())).value(id, "lp").value_or("?"),
              c.stored ? "4" : "");
    const auto moves = movement_log::ledgerMoves(*app_, clock_.now(), clock_.now());
    ASSERT_TRUE(moves);
    int logged = 0;
    for (const auto& mv : *moves) logged += mv.staffId == id;
    EXPECT_EQ(logged, c.stored ? 1 : 0);
  }
  proxy.cutOff(false);

  // The row removed by another workstation between the read and the write:
  // the relay answers "1" for an update that reached no row. Nothing is
  // stored, and nothing is logged.
  const std::string id = std::to_string(++staff);
  ASSERT_TRUE(ledger.addStaff(id, "员工" + id));
  prompts.clear();
  prompts.answerText("4");
  proxy.beforeNextWrite([&] {
    EXPECT_TRUE(app_->relay().remove("hrdb", "recovery",
                                     "`staff_id`=" + sqlQuote(id) + " and `shop_id`=" + uid_));
  });
  ledger.list().setCurrent(rowOf(ledger, id), 0);
  EXPECT_FALSE(ledger.move(Movement::TakeBottles));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{BottleLedger::kNoCloudRow});
  const auto moves = movement_log::ledgerMoves(*app_, clock_.now(), clock_.now());
  ASSERT_TRUE(moves);
  for (const auto& mv : *moves) EXPECT_NE(mv.staffId, id);
  EXPECT_EQ(ledger.list().cell(rowOf(ledger, id), 9), "");
}

// Loaded again, the list has no row selected: the labels say no one's
// balance.
TEST_F(BottleLedgerTest, ReloadingForgetsTheBalanceOfTheRowThatWasSelected) {
  auto ledger = ledgerWith("113", "蒋");
  setOwed("113", "7", "2");
  ASSERT_TRUE(ledger->load());
  ledger->list().setCurrent(rowOf(*ledger, "113"), 0);
  ledger->showBalance(rowOf(*ledger, "113"));
  EXPECT_EQ(ledger->bottleLabel(), "蒋欠7瓶");
  ASSERT_TRUE(ledger->load());
  EXPECT_FALSE(ledger->list().hasCurrentDataRow());
  EXPECT_EQ(ledger->bottleLabel(), "总瓶：");
  EXPECT_EQ(ledger->crateLabel(), "总箱：");
}

TEST_F(BottleLedgerTest, TotalsSumWhatEveryoneOwes) {
  BottleLedger ledger(*app_);
  const char* const rows[][3] = {{"1", "3", "1"}, {"2", "-2", "0"}, {"3", "4", "x"}};
  for (const auto& r : rows) ledger.list().addRow({"", r[0], "某", "", "", "", "", r[1], r[2]});
  ledger.totals();
  EXPECT_EQ(ledger.bottleLabel(), "总欠瓶数：5瓶");
  EXPECT_EQ(ledger.crateLabel(), "总欠箱数：1箱");
}

}  // namespace
