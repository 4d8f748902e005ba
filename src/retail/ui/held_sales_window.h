// The held-sales window "选取暂挂单": the list box "显示结果列表框" of the
// held files (full paths; a damaged file is marked and cannot be recalled)
// and the buttons "提 单", "删 除" and "返 回". With no held sale it is
// never shown.
#pragma once

#include <QDialog>

#include "retail/held_sales.h"

class Prompts;
class QListWidget;
class SaleScreen;

class HeldSalesWindow : public QDialog {
  Q_OBJECT

 public:
  // Opens the window modally unless there is no held sale; true when a sale
  // was recalled into the screen.
  static bool open(HeldSales& held, SaleScreen& screen, Prompts& prompts, QWidget* parent);

  HeldSalesWindow(HeldSales& held, SaleScreen& screen, Prompts& prompts, QWidget* parent = nullptr);
  // Lists the files again; false when there is none left.
  bool refill();
  bool recalled() const { return recalled_; }

  void recallSelected();
  void removeSelected();

 private:
  std::string selectedPath() const;

  HeldSales& held_;
  SaleScreen& screen_;
  Prompts& prompts_;
  QListWidget* list_ = nullptr;
  std::vector<HeldSales::Entry> entries_;
  bool recalled_ = false;
};
