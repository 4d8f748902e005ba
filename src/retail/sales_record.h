// "销售记录": the receipts of a day or a range of days, their lines, the
// reprint of a receipt and the void of one.
//
// A void marks the receipt's YXX "N" (the sales statistics count only
// receipts marked "Y"); the rows stay, so a voided sale can still be looked
// up. Only the station's holder (超级管理员) and its master (站长) may void,
// and only after a yes. A reprint is laid out from the stored rows, with the
// time of the reprint under the receipt number; a voided receipt is not
// reprinted. Returns of goods (retail/sale_refund.h) are receipts of their
// own: listed as "退货" with negative figures, reprinted in their own
// layout; a sale with valid returns is not voided before them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/text_grid.h"
#include "retail/money.h"
#include "retail/sale_screen.h"

class Prompts;
class RetailDatabase;

struct StoredReceipt {
  std::string number, time, remark;
  money::Cents total = 0, discount = 0, payment = 0, change = 0;
  bool valid = true;  // YXX is "Y"
  money::Cents payable() const { return total - discount; }
};

struct StoredLine {
  std::string name, spec, unit, supplier;
  money::Cents quantity = 0, price = 0;
};

class SalesRecord {
 public:
  static constexpr const char* kNoRight = "权限不够！只有超级管理员和站长可以作废单据";
  static constexpr const char* kUnreadable = "读取销售记录失败：零售数据库没有打开或已损坏";

  static const std::vector<std::string>& receiptColumns();
  static const std::vector<std::string>& lineColumns();

  SalesRecord(RetailDatabase& db, Prompts& prompts) : db_(db), prompts_(prompts) {}

  // The receipts posted on the days from..to (both included), in the order
  // they were posted; nothing with *ok false when the database cannot be read.
  std::vector<StoredReceipt> receipts(const LocalDateTime& from, const LocalDateTime& to,
                                      bool* ok = nullptr);
  std::optional<StoredReceipt> receipt(const std::string& number);
  std::vector<StoredLine> lines(const std::string& number);
  // The receipt stored last (a sale or a return); nothing when there is none.
  std::optional<std::string> lastNumber();

  // The list's rows := the receipts (序号, 单据编号, 销售时间, 总金额, 优惠,
  // 应收, 付款, 找零, 备注, 状态); the summary of the valid ones is returned
  // ("有效单据 n 张，实收 x 元，作废 m 张"). A database that cannot be read
  // is told.
  std::string fill(TextGrid& list, const LocalDateTime& from, const LocalDateTime& to);
  // The lines of a receipt into the second list.
  void fillLines(TextGrid& list, const std::string& number);

  // The receipt text of a stored receipt for a reprint; nothing (and a
  // message) when it is unknown or voided.
  std::optional<std::string> reprintText(const std::string& number, const ReceiptLayout& layout,
                                         const LocalDateTime& now);
  // "作废": role check, question, YXX := "N". True when voided.
  bool voidReceipt(const std::string& number, const std::string& role);

 private:
  RetailDatabase& db_;
  Prompts& prompts_;
};
