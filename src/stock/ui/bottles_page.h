// Page 11, "瓶箱管理": the ledger of bottles and crates given out to and
// taken back from the delivery staff (list "超级列表框2"), the four
// movements on their buttons and F3-F6, "员工（F8）" to add a staff member
// through the staff picker, "统计（F9）" and the two balance labels. The
// rules are BottleLedger's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "station/ui/station_page.h"
#include "stock/bottle_ledger.h"

class AppContext;
class GridView;
class MovementHistoryWindow;
class QLabel;
class QPushButton;
class ReportOutput;

class BottlesPage : public StationPage {
  Q_OBJECT

 public:
  // A staff member chosen in the picker: id and name.
  using StaffChoice = std::optional<std::pair<std::string, std::string>>;
  using StaffPicker = std::function<StaffChoice()>;

  explicit BottlesPage(AppContext& app, QWidget* parent = nullptr);

  BottleLedger& ledger() { return ledger_; }
  GridView* listView() const { return view_; }
  QLabel* bottleLabel() const { return bottleLabel_; }
  QLabel* crateLabel() const { return crateLabel_; }
  // The button of a movement, of "员工（F8）" and of "统计（F9）".
  QPushButton* movementButton(Movement m) const { return moves_[static_cast<int>(m)]; }
  QPushButton* staffButton() const { return staff_; }
  QPushButton* totalsButton() const { return totals_; }
  ReportOutput* reportOutput() const { return output_; }
  // The history window "领还流水" once opened (on its ledger tab).
  MovementHistoryWindow* historyWindow() const { return history_; }

  // LoadBottleLedger each time the page is brought to the front.
  void pageShown() override;
  // F3-F6 the movements, F8 the staff picker, F9 the totals.
  void functionKey(int virtualKey) override;
  // Replaces the base-data window's staff view as the picker (tests).
  void setStaffPicker(StaffPicker picker) { pickStaff_ = std::move(picker); }

 public slots:
  void move(Movement m);
  void addStaff();
  void showTotals();
  void showSelection();
  // "移出台账": the selected staff member, when they owe nothing.
  void removeStaff();
  // "领还流水".
  void openHistory();

 private:
  void showLabels();

  AppContext& app_;
  BottleLedger ledger_;
  GridView* view_;
  QLabel* bottleLabel_;
  QLabel* crateLabel_;
  QPushButton* moves_[4] = {};
  QPushButton* staff_;
  QPushButton* totals_;
  StaffPicker pickStaff_;
  ReportOutput* output_;
  MovementHistoryWindow* history_ = nullptr;
};
