// "退货": the lines of a posted receipt, what of each was sold and already
// returned, and a column "退货数量" typed into; "全部退货" fills in all that
// may still come back, "确定退货" stores the return after a yes and prints
// its receipt (retail/sale_refund.h), "取消" closes without a return.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "data/text_grid.h"
#include "retail/print_settings.h"
#include "retail/receipt_printer.h"
#include "retail/sale_refund.h"

class AppContext;
class GridView;

class RefundWindow : public QDialog {
  Q_OBJECT

 public:
  using PrinterFactory = std::function<std::unique_ptr<ReceiptPrinter>(const PrintSettings&)>;

  // Loads the receipt; loaded() is false (and the cashier was told why)
  // when it may not be returned from.
  RefundWindow(AppContext& app, PrinterFactory printers, const std::string& number,
               QWidget* parent = nullptr);

  bool loaded() const { return loaded_; }
  TextGrid& lines() { return lines_; }
  GridView* linesView() const { return view_; }
  // The return stored by "确定退货".
  const std::optional<SaleRefund::Done>& done() const { return done_; }

 private:
  void confirm();

  AppContext& app_;
  PrinterFactory printers_;
  SaleRefund refund_;
  TextGrid lines_;
  GridView* view_ = nullptr;
  bool loaded_ = false;
  std::optional<SaleRefund::Done> done_;
};
