// Page 10, "库存管理": the products with their totals received and issued
// (list "超级列表框1"), the selected product's name and stock, "商品入库",
// "商品出库" (the entry window) and "保存到服务器". The rules are StockBook's.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "station/ui/station_page.h"
#include "stock/stock_book.h"

class AppContext;
class GridView;
class MovementHistoryWindow;
class ReportOutput;
class QLabel;
class QLineEdit;
class QPushButton;

// The entry window "产品入库" / "产品出库": the product's name, the quantity
// and "确定" (or Enter in the quantity box), which applies the entry and
// closes the window; a refused quantity keeps it open.
class StockEntryWindow : public QDialog {
  Q_OBJECT

 public:
  StockEntryWindow(StockBook& book, StockBook::Kind kind, int row, QWidget* parent = nullptr);

  QLineEdit* nameBox() const { return name_; }
  QLineEdit* quantityBox() const { return quantity_; }
  QPushButton* okButton() const { return ok_; }

 public slots:
  void confirm();

 private:
  StockBook& book_;
  StockBook::Kind kind_;
  std::string id_;  // the product's id
  QLineEdit* name_;
  QLineEdit* quantity_;
  QPushButton* ok_;
};

class StockPage : public StationPage {
  Q_OBJECT

 public:
  explicit StockPage(AppContext& app, QWidget* parent = nullptr);

  StockBook& book() { return book_; }
  GridView* listView() const { return view_; }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* stockLabel() const { return stockLabel_; }
  ReportOutput* reportOutput() const { return output_; }
  // The history window "领还流水" once opened (on its stock tab).
  MovementHistoryWindow* historyWindow() const { return history_; }

  // LoadStockList each time the page is brought to the front, with the
  // totals read again from the cloud (other workstations' saves included).
  void pageShown() override;

  // How the entry window is shown (tests answer it themselves); by default
  // it is modal.
  void setEntryRunner(std::function<void(StockEntryWindow&)> run) { runEntry_ = std::move(run); }

 public slots:
  void enterStock(StockBook::Kind kind);
  void showSelection();
  // "撤销登记": the selected product's entries that were not saved yet.
  void takeBack();
  // "出入库流水".
  void openHistory();

 private:
  StockBook book_;
  GridView* view_;
  QLabel* nameLabel_;
  QLabel* stockLabel_;
  std::function<void(StockEntryWindow&)> runEntry_;
  AppContext& app_;
  ReportOutput* output_;
  MovementHistoryWindow* history_ = nullptr;
};
