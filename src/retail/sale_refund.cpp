/*
 * Loads a posted sale into a grid for a return, works out what earlier valid returns already took
 * back, and stores a new return as a receipt of negative figures in one transaction, then builds
 * its print. load must run first: it fills original_, lines_ and discountPaidBack_, and refund
 * reads all three. returnAll only writes the quantities still returnable into the grid, for refund
 * to read back. After a successful store, refund advances lines_ and discountPaidBack_, so a
 * second return on the same loaded receipt counts the first. RefundReceiptText turns the stored
 * negative rows back into positive figures for the print.
 */
#include "retail/sale_refund.h"

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/prompts.h"
#include "data/retail_database.h"
#include "data/text.h"
#include "retail/receipt.h"
#include "retail/retail_text.h"
#include "station/roles.h"

namespace {

// Lines are matched on name, spec and unit price only, so two sale lines of the same good share a
// returned quantity, and the one earlier in lines_ is filled first.
bool sameGood(const StoredLine& a, const StoredLine& b) {
  return a.name == b.name && a.spec == b.spec && a.price == b.price;
}

}  // namespace

// The order follows the Column enum, so the eighth header is kToReturn, the only column made
// editable and the one refund reads.
const std::vector<std::string>& SaleRefund::columns() {
  static const std::vector<std::string> c = {"编号", "品名", "规格", "单位",
                                             "单价", "已售", "已退", "退货数量"};
  return c;
}

// rfind with position 0 looks only at the start, so each test is a starts-with check and both
// prefixes must hold.
bool SaleRefund::isRefund(const StoredReceipt& r) {
  // Sales are numbered "LX"; a remark alone could be typed at the counter.
  return r.number.rfind(kNumberPrefix, 0) == 0 && r.remark.rfind(kRemarkPrefix, 0) == 0;
}

// Empty for anything that is not a return; a return whose remark is kRemarkPrefix followed by
// "LX123" gives "LX123".
std::string SaleRefund::originalOf(const StoredReceipt& r) {
  return isRefund(r) ? r.remark.substr(std::string(kRemarkPrefix).size()) : std::string();
}

SaleRefund::SaleRefund(RetailDatabase& db, Prompts& prompts, const Clock& clock)
    : db_(db), prompts_(prompts), clock_(clock) {}

// The grid and the state are reset before any check, so after a failed load lines_ is empty and
// refund returns nothing.
bool SaleRefund::load(const std::string& number, const std::string& role, TextGrid& grid) {
  grid.setHeaders(columns());
  grid.setRowCount(1);
  lines_.clear();
  discountPaidBack_ = 0;
  if (!checkDuty(prompts_, role, Duty::RefundSale)) return false;
  SalesRecord record(db_, prompts_);
  const std::optional<StoredReceipt> r = record.receipt(number);
  if (!r) {
    prompts_.message("找不到单据【" + number + "】");
    return false;
  }
  if (!r->valid) {
    prompts_.message("单据【" + number + "】已作废，不能退货");
    return false;
  }
  if (isRefund(*r)) {
    prompts_.message("单据【" + number + "】是退货单，不能再退货");
    return false;
  }
  original_ = *r;
  // Each line starts with nothing returned; the loops below fill returned from the earlier
  // returns.
  for (StoredLine& l : record.lines(number)) lines_.push_back({std::move(l), 0});

  // What the valid returns of this receipt already took back.
  RecordSet earlier = db_.query(
      "select 单据编号, 优惠 from 单据表 where 备注 = ? and 单据编号 LIKE 'TH%' and YXX = 'Y' "
      "order by rowid",
      {kRemarkPrefix + number});
  std::vector<std::string> returns;
  for (earlier.moveFirst(); !earlier.eof(); earlier.moveNext()) {
    returns.push_back(earlier.text("单据编号"));
    // A return's 优惠 is stored negative, because refund writes -discount, so subtracting it adds
    // the positive amount; returns that paid back 1.20 and 0.80 of discount give 200 cents.
    discountPaidBack_ -= money::readCents(earlier.text("优惠"));
  }
  // Each return line's quantity is negative. Its size is spread over the matching sale lines in
  // order, each taking at most what it has left, so 5 returned against two lines of 3 gives
  // returned values of 3 and 2. Any amount that finds no line with room is dropped.
  for (const std::string& back : returns) {
    for (const StoredLine& taken : record.lines(back)) {
      money::Cents q = -taken.quantity;
      for (Line& l : lines_) {
        if (q <= 0) break;
        if (!sameGood(l.line, taken) || l.left() <= 0) continue;
        const money::Cents share = std::min(q, l.left());
        l.returned += share;
        q -= share;
      }
    }
  }
  bool anyLeft = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    anyLeft = anyLeft || l.left() > 0;
    grid.addRow({std::to_string(i + 1), l.line.name, l.line.spec, l.line.unit,
                 money::centsText(l.line.price), money::centsText(l.line.quantity),
                 money::centsText(l.returned), ""});
  }
  grid.setColumnEditable(kToReturn, true);
  // The rows are filled before this test, so a fully returned receipt is still shown with its 已退
  // figures beside the message.
  if (!anyLeft) {
    prompts_.message("单据【" + number + "】的商品已经全部退货");
    return false;
  }
  // Grid row i + 1 shows lines_[i], as in returnAll and refund; the cursor starts in the first
  // line's 退货数量 cell.
  if (grid.dataRowCount() > 0) grid.setCurrent(1, kToReturn);
  return true;
}

void SaleRefund::returnAll(TextGrid& grid) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const money::Cents left = lines_[i].left();
    // A line with nothing left gets an empty cell, which refund reads as zero.
    grid.setCell(static_cast<int>(i) + 1, kToReturn, left > 0 ? money::centsText(left) : "");
  }
}

// Tries the wanted number, then counts up from the digits after its two-letter prefix, one query
// per try. A failed query gives nothing, rather than a number not known to be free.
std::optional<std::string> SaleRefund::freeNumber(const std::string& wanted) {
  long long n = std::stoll(wanted.substr(2));
  std::string candidate = wanted;
  for (int tries = 0; tries < 100000; ++tries) {
    RecordSet taken = db_.query("select count(*) as n from 单据表 where 单据编号 = ?", {candidate});
    if (taken.eof()) return std::nullopt;
    if (taken.text("n") == "0") return candidate;
    candidate = kNumberPrefix + std::to_string(++n);
  }
  return std::nullopt;
}

// The typed quantities are checked against lines_, not against the grid's 已退 column, so only what
// load and earlier successful refunds recorded sets the limit.
std::optional<SaleRefund::Done> SaleRefund::refund(const TextGrid& grid, const std::string& role,
                                                   const ReceiptLayout& layout) {
  if (!checkDuty(prompts_, role, Duty::RefundSale)) return std::nullopt;
  if (lines_.empty()) return std::nullopt;
  std::vector<money::Cents> back(lines_.size(), 0);
  int count = 0;
  money::Cents goods = 0;
  bool everything = true;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const std::string typed = text::trim(grid.cell(row, kToReturn));
    const Line& l = lines_[i];
    const std::string where = "第" + std::to_string(row) + "行（" + l.line.name + "）";
    if (!typed.empty()) {
      // Besides isNumber and the two-decimal test, a leading "-" and any "e" or "E" are refused,
      // so only a plain non-negative decimal passes.
      if (!num::isNumber(typed) || money::finerThanCents(typed) || typed.front() == '-' ||
          typed.find_first_of("eE") != std::string::npos) {
        prompts_.message(where + "的退货数量只能是数字，最多两位小数");
        return std::nullopt;
      }
      back[i] = money::readCents(typed);
      if (back[i] > l.left()) {
        prompts_.message(where + "最多还能退 " + money::centsText(l.left()) + l.line.unit);
        return std::nullopt;
      }
    }
    if (back[i] > 0) {
      ++count;
      goods += money::lineAmount(back[i], l.line.price);
    }
    // This stays true only when every line returns exactly what it has left, lines at zero
    // included, which means this return takes the last of the goods.
    everything = everything && back[i] == l.left();
  }
  if (count == 0) {
    prompts_.message(kNothingTyped);
    return std::nullopt;
  }
  // The discount goes back with the goods, in proportion; the last goods
  // back take what is left of it.
  const money::Cents discountLeft = original_.discount - discountPaidBack_;
  money::Cents discount = discountLeft;
  // A sale with a total of 10.00 and a discount of 1.00, returning goods worth 3.00, gets
  // 100*300/1000 = 30 cents of discount, so 2.70 is paid back. A later return of the remaining
  // 7.00 counts as everything and takes the 0.70 left, so the two returns give back exactly 1.00.
  if (!everything) {
    discount =
        original_.total > 0 ? money::divideRounded(original_.discount * goods, original_.total) : 0;
    // The min stops rounding from paying back more discount than remains.
    discount = std::min(discount, discountLeft);
  }
  const money::Cents paidBack = goods - discount;
  if (!prompts_.yesNo("确定要退货吗？\r\n原单据：" + original_.number + "，退货 " +
                          std::to_string(count) + " 行，退款 " + money::centsText(paidBack) + " 元",
                      "询问？", Prompts::Icon::Question))
    return std::nullopt;

  // The clock is read once, so the receipt's time, its number and every line's time agree.
  const LocalDateTime now = clock_.now();
  StoredReceipt stored;
  stored.time = SaleTimeText(now);
  stored.remark = kRemarkPrefix + original_.number;
  // Every money figure is stored negative and the change is zero, so sums over the receipts fall
  // by exactly what is paid back.
  stored.total = -goods;
  stored.discount = -discount;
  stored.payment = -paidBack;
  stored.change = 0;
  std::vector<StoredLine> storedLines;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (back[i] <= 0) continue;
    StoredLine l = lines_[i].line;
    l.quantity = -back[i];
    storedLines.push_back(std::move(l));
  }

  // The receipt and all its lines, or nothing.
  std::optional<std::string> number;
  // BEGIN IMMEDIATE takes the write lock before the number is chosen, so no other writer can take
  // the same number between freeNumber's check and the insert.
  bool ok = db_.execute("BEGIN IMMEDIATE");
  if (ok) {
    // The digits of the sale number for this moment are kept and the prefix becomes "TH".
    number = freeNumber(kNumberPrefix + NewReceiptNumberAt(now).substr(2));
    ok = number.has_value() &&
         db_.execute(kInsertReceipt, {*number, money::toReal(stored.payment),
                                      money::toReal(stored.change), money::toReal(stored.total),
                                      money::toReal(stored.discount), stored.time, stored.remark});
    for (const StoredLine& l : storedLines) {
      if (!ok) break;
      ok = db_.execute(kInsertLine,
                       {l.name, l.spec, money::toReal(l.quantity), money::toReal(l.price),
                        stored.time, *number, l.unit, l.supplier});
    }
    // COMMIT runs only when every insert succeeded; any failure rolls back the receipt and all its
    // lines together.
    ok = ok && db_.execute("COMMIT");
    if (!ok) db_.execute("ROLLBACK");
  }
  if (!ok) {
    prompts_.message("退货没有保存，原单据没有改变。" +
                     (db_.lastError().empty() ? std::string() : "\r\n（" + db_.lastError() + "）"));
    return std::nullopt;
  }
  stored.number = *number;
  // The in-memory state moves forward only after the commit, so a failed store leaves load's
  // figures unchanged and the same quantities can be tried again.
  for (std::size_t i = 0; i < lines_.size(); ++i) lines_[i].returned += back[i];
  discountPaidBack_ += discount;
  return Done{*number, RefundReceiptText(stored, storedLines, layout), paidBack};
}

// Quantities, amounts, the total, the discount and the payable are negated back to positive;
// d.payment and d.change are not set here.
std::string RefundReceiptText(const StoredReceipt& refund, const std::vector<StoredLine>& lines,
                              const ReceiptLayout& layout, const std::string& extraLine) {
  // The print shows what comes back and what is paid back, as positive
  // figures under the heading "退货单"; the rows hold them negative.
  ReceiptData d;
  d.title1 = layout.title1;
  d.title2 = layout.title2;
  d.title3 = layout.title3;
  d.title4 = layout.title4;
  d.time = refund.time;
  d.number = refund.number;
  // This is empty when the stored receipt is not a return.
  d.refundOf = SaleRefund::originalOf(refund);
  if (!extraLine.empty()) d.extraLines.push_back(extraLine);
  for (const StoredLine& l : lines)
    d.items.push_back({l.name, money::centsText(l.price), money::centsText(-l.quantity),
                       money::lineAmount(-l.quantity, l.price)});
  d.total = money::centsText(-refund.total);
  d.discount = -refund.discount;
  d.payable = money::centsText(-refund.payable());
  return ReceiptText(d, layout.width);
}
