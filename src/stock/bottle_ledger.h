// The bottle and crate ledger: what each delivery staff member owes the
// station in returnable bottles and crates (cloud table `recovery`, shared
// by every workstation of the station), and what was taken and returned
// today (the day files of this workstation, stock/day_file.h).
//
// The list "超级列表框2" has fourteen columns: 0 recovery_id, 1 staff id,
// 2 name, 3-6 today's bottles taken, bottles returned, crates taken, crates
// returned, 7 bottles owed, 8 crates owed, 9-12 "真" when the day column
// beside has been stored today, 13 the row's last change in the cloud.
//
// How it stays sound when several workstations work on the same people:
//  - a movement changes the owed count relative to what the cloud holds
//    ("`recovery_p`=`recovery_p`+n"), with the staff id and the station in
//    the condition, and then reads the row back, so nothing another
//    workstation stored since the list was loaded is overwritten, and the
//    list shows the count as it now is;
//  - the day columns, the saved flags and the write all use today's file,
//    read again at each movement, so a list loaded yesterday or a day file
//    changed since cannot make a count add up wrongly;
//  - a count the cloud did not take changes nothing on screen or on disk; a
//    day file that could not be written is said, and the day column and its
//    "真" follow the file, not the attempt;
//  - a write whose reply never came is judged by reading the row again and
//    comparing it with the count read right before the write: stored (then
//    it goes on as any stored movement), not stored ("欠数没有改变"), or
//    unknown (another workstation changed the count meanwhile, or the row
//    could not be read again): said as unknown, nothing logged or written to
//    the day file, so that the user checks before entering it again;
//  - the movement is logged in the cloud only once it is known to be stored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/text_grid.h"
#include "station/report.h"

class AppContext;

enum class Movement { TakeBottles, ReturnBottles, TakeCrates, ReturnCrates };

class BottleLedger {
 public:
  enum Column {
    kRecoveryId = 0,
    kStaffId = 1,
    kName = 2,
    kFirstDay = 3,  // 3..6, by movement
    kOwedBottles = 7,
    kOwedCrates = 8,
    kFirstSaved = 9,  // 9..12, by movement
    kChanged = 13,
    kColumns = 14,
  };
  static constexpr const char* kExists = "员工已存在！";
  static constexpr const char* kAddFailed = "添加失败";
  static constexpr const char* kBadNumber = "请输入0到9999之间的整数";
  static constexpr long long kMostAtOnce = 9999;
  static constexpr const char* kNotChanged = "保存失败：网络或服务器错误，欠数没有改变";
  static constexpr const char* kNoCloudRow = "云端没有这位员工的瓶箱记录，请重新加载瓶箱台账";

  explicit BottleLedger(AppContext& app);

  TextGrid& list() { return list_; }
  // "总瓶：" / "总箱：" until totals or a selection say more.
  const std::string& bottleLabel() const { return bottleLabel_; }
  const std::string& crateLabel() const { return crateLabel_; }

  // LoadBottleLedger: the station's rows of `recovery`, today's counts from
  // today's day file. A failed read is said and leaves the list as it was.
  bool load();
  // A movement for the current row, asking for the count as the buttons and
  // function keys do. True when something was stored.
  bool move(Movement m);
  // Stores a movement of n (n may be negative to correct a slip, as long as
  // today's count stays at 0 or more; the caller checked that) for a row:
  // the cloud first (read before and after the write), then the row (found
  // again by its staff id after the waits), the log, then today's day file.
  // False when it was not (fully or knowingly) stored; what happened has
  // been said.
  bool record(Movement m, int row, long long n);
  // LedgerTotals: the sums of the owed columns into the labels.
  void totals();
  // The labels for the selected row's balance (nothing without a row).
  void showBalance(int row);
  // AddStaffToLedger: a row for a staff member chosen in the picker. True
  // when the row was made in the cloud and read back.
  bool addStaff(const std::string& staffId, const std::string& name);
  // Takes a staff member off the ledger: only while the cloud's row owes
  // nothing either way (read again first), after asking; the delete carries
  // the counts read, so a movement stored meanwhile keeps the row. What the
  // cloud holds afterwards is said. True when the row is gone.
  bool removeStaff(int row);
  // The list as a report to print or export: company + "瓶箱台账", today,
  // each person's counts of today and what they owe, with the row "合计".
  Report report() const;

  // The texts of a movement (for the window and tests).
  static const char* dayKey(Movement m);
  static int dayColumn(Movement m) { return kFirstDay + static_cast<int>(m); }
  static int savedColumn(Movement m) { return kFirstSaved + static_cast<int>(m); }
  static int owedColumn(Movement m) {
    return m == Movement::TakeBottles || m == Movement::ReturnBottles ? kOwedBottles : kOwedCrates;
  }

  // A row of `recovery` as read.
  struct CloudRow {
    std::string recoveryId, staffId, name, bottles, crates, changed;
  };
  // Every row of the station (what the handout sheets print); nothing when
  // the read failed. Nothing is said.
  std::optional<std::vector<CloudRow>> stationRows() { return readRows(stationCondition()); }

 private:
  // The station's row of a staff member: nothing when the read failed, an
  // empty vector when there is none.
  std::optional<std::vector<CloudRow>> readRows(const std::string& condition);
  std::string stationCondition() const;
  void fillRow(int row, const CloudRow& cloud);
  // Today's counts of a staff member into the day and saved columns. False
  // when today's file can't be read.
  bool fillToday(int row);

  AppContext& app_;
  TextGrid list_;
  std::string bottleLabel_ = "总瓶：";
  std::string crateLabel_ = "总箱：";
};
