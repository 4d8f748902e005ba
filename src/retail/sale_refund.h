// "退货": goods of a posted receipt taken back and their money paid back.
//
// A return is a receipt of its own, stored like a sale: a row of 单据表
// numbered "TH" + the seconds of the time (the first number not yet used),
// with its remark "退货，原单据" + the original receipt's number, and one row
// of 销售表 per returned line with the quantity negative and the unit price
// of the sale. Nothing of the original receipt is changed. The sales
// statistics and the sales record add the return's rows to the sale's, so a
// good's 销售数量 and 实收金额 and the period's takings fall by exactly what
// was paid back.
//
// What may come back: a valid sale receipt (not voided, not itself a
// return), each line at most its quantity less what earlier valid returns
// of that receipt took back (matched by name, spec and unit price, in line
// order). A sale's discount is paid back in proportion to the goods
// returned (rounded to the fen); the return that takes the last goods back
// takes what is left of it, so a sale returned in parts pays back exactly
// what it took.
//
// Only the roles with the duty RefundSale (超级管理员, 站长, 管理员) may
// return goods, and only after a yes. A voided return no longer counts; an
// original receipt with valid returns is not voided (the return would
// count against nothing).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/text_grid.h"
#include "retail/money.h"
#include "retail/sale_screen.h"
#include "retail/sales_record.h"

class Prompts;
class RetailDatabase;

class SaleRefund {
 public:
  static constexpr const char* kRemarkPrefix = "退货，原单据";
  static constexpr const char* kNumberPrefix = "TH";
  static constexpr const char* kNothingTyped = "请在“退货数量”一栏填写要退的数量";
  enum Column { kNumber, kName, kSpec, kUnit, kPrice, kSold, kReturned, kToReturn };

  static const std::vector<std::string>& columns();
  // Whether a stored receipt is a return, and the receipt it returns from.
  static bool isRefund(const StoredReceipt& r);
  static std::string originalOf(const StoredReceipt& r);

  SaleRefund(RetailDatabase& db, Prompts& prompts, const Clock& clock);

  // The receipt whose goods come back: its lines into `grid` (编号 品名 规格
  // 单位 单价 已售 已退 退货数量, the last one empty and editable). False,
  // with a message, when the role may not, or the receipt is unknown,
  // voided, a return, or has nothing left to return.
  bool load(const std::string& number, const std::string& role, TextGrid& grid);
  const StoredReceipt& original() const { return original_; }

  // "全部退货": every line's quantity still to return into 退货数量.
  void returnAll(TextGrid& grid) const;

  struct Done {
    std::string number;       // of the return receipt
    std::string receiptText;  // its print
    money::Cents paidBack = 0;
  };
  // "确定退货": the typed quantities are checked (a number of at most two
  // decimals, not above what may still come back, at least one line), the
  // cashier is asked, and the return is stored in one transaction. Nothing
  // (after a message, or a no) when it is not stored.
  std::optional<Done> refund(const TextGrid& grid, const std::string& role,
                             const ReceiptLayout& layout);

 private:
  struct Line {
    StoredLine line;
    money::Cents returned = 0;  // by earlier valid returns
    money::Cents left() const { return line.quantity - returned; }
  };
  // The discount already paid back and the goods already returned, from the
  // valid returns of the original receipt.
  money::Cents discountPaidBack_ = 0;
  std::optional<std::string> freeNumber(const std::string& wanted);

  RetailDatabase& db_;
  Prompts& prompts_;
  const Clock& clock_;
  StoredReceipt original_;
  std::vector<Line> lines_;
};

// The receipt text of a return (its own layout: "退货单", the original
// receipt's number, the goods and the money paid back), from stored rows.
std::string RefundReceiptText(const StoredReceipt& refund, const std::vector<StoredLine>& lines,
                              const ReceiptLayout& layout, const std::string& extraLine = "");
