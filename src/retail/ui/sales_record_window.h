// "销售记录": the receipts of the days between the two date boxes
// ("单据列表"), the lines of the selected one ("单据明细"), a summary line,
// and the buttons "查询", "补打小票", "退货" (managers), "作废" (超级管理员
// and 站长 only) and "关闭".
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "data/text_grid.h"
#include "retail/print_settings.h"
#include "retail/receipt_printer.h"
#include "retail/sales_record.h"

class AppContext;
class QDateEdit;
class QLabel;
class GridView;

class SalesRecordWindow : public QDialog {
  Q_OBJECT

 public:
  using PrinterFactory = std::function<std::unique_ptr<ReceiptPrinter>(const PrintSettings&)>;

  SalesRecordWindow(AppContext& app, PrinterFactory printers, QWidget* parent = nullptr);

  TextGrid& receipts() { return receipts_; }
  TextGrid& lines() { return lines_; }
  // The dates of the two boxes.
  void setRange(const LocalDateTime& from, const LocalDateTime& to);
  void query();
  void showLines();
  void reprint();
  void voidSelected();
  // "退货" of the selected receipt (the window "退货").
  void refundSelected();

 private:
  std::string selectedNumber() const;

  AppContext& app_;
  PrinterFactory printers_;
  SalesRecord record_;
  TextGrid receipts_;
  TextGrid lines_;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QLabel* summary_ = nullptr;
  GridView* receiptView_ = nullptr;
};
