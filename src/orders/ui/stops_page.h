// Page 4: stop days of the delivery staff. The staff box "停送编辑框" (right
// click: the staff picker) and the range "日期框_停送起始" .. "日期框_停送结束";
// "添加" records a stop for every day of the range, "删除" removes the stops
// selected in a list after asking, "查询" lists the range again, "返回" goes
// back to the company page. "停送今天高级表格" lists today's stops,
// "停送历史高级表格" the stops of the range, of the member in the box or, with
// the box empty, of everyone.
#pragma once

#include "data/text_grid.h"
#include "station/ui/station_page.h"

class AppContext;
class GridView;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
struct LocalDateTime;

class StopsPage : public StationPage {
  Q_OBJECT

 public:
  explicit StopsPage(AppContext& app, QWidget* parent = nullptr);

  TextGrid& todayGrid() { return today_; }
  TextGrid& historyGrid() { return history_; }
  GridView* todayView() const { return todayView_; }
  GridView* historyView() const { return historyView_; }
  QLineEdit* staffBox() const { return staffBox_; }
  QDateEdit* fromBox() const { return from_; }
  QDateEdit* toBox() const { return to_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* listButton() const { return list_; }
  QPushButton* backButton() const { return back_; }

  void setRange(const LocalDateTime& from, const LocalDateTime& to);

  void pageShown() override;
  // "添加", "删除", "查询".
  void addClicked();
  void deleteClicked();
  // Fills both lists again.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill(TextGrid& grid, const std::string& staff, const LocalDateTime& from,
            const LocalDateTime& to);

  AppContext& app_;
  TextGrid today_;
  TextGrid history_;
  GridView* todayView_;
  GridView* historyView_;
  QLineEdit* staffBox_;
  QDateEdit* from_;
  QDateEdit* to_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* list_;
  QPushButton* back_;
  QLabel* name_;
};
