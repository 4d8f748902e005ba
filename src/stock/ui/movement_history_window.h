// "领还流水": the history of the bottle ledger and the stock over a period
// (MovementHistory): the two date boxes and "查询", a tab for the bottles
// and crates and one for the stock, each with its totals above the
// movements, and "打印预览", "打印" and "输出EXCEL" of the tab shown.
// Opened from the ledger and the stock pages on their own tab.
#pragma once

#include <QDialog>

#include "stock/movement_history.h"

class AppContext;
class GridView;
class QDateEdit;
class QLabel;
class QTabWidget;
class ReportOutput;

class MovementHistoryWindow : public QDialog {
  Q_OBJECT

 public:
  enum Tab { kLedgerTab = 0, kStockTab = 1 };

  // The period starts as the current month up to today.
  MovementHistoryWindow(AppContext& app, Tab tab, QWidget* parent = nullptr);

  MovementHistory& history() { return history_; }
  QDateEdit* fromBox() const { return from_; }
  QDateEdit* toBox() const { return to_; }
  QTabWidget* tabs() const { return tabs_; }
  GridView* view(int index) const { return views_[index]; }  // 0..3 as the grids
  QLabel* noteLabel() const { return note_; }
  ReportOutput* output() const { return output_; }

  // "查询".
  bool query();
  // What the buttons print and export: the report of the tab shown.
  Report report() const;

 private:
  AppContext& app_;
  MovementHistory history_;
  QDateEdit* from_;
  QDateEdit* to_;
  QTabWidget* tabs_;
  GridView* views_[4] = {};
  QLabel* note_;
  ReportOutput* output_;
};
