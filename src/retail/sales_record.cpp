/*
 * Lists, reprints and voids the receipts stored in 单据表 together with their lines in 销售表. The
 * readers receipts, receipt and lines turn stored rows into StoredReceipt and StoredLine values,
 * converting each money text to fen with money::readCents. fill, fillLines, reprintText and
 * voidReceipt are built on those readers. They report refusals and database failures through
 * prompts_ and then return an empty result or false. SaleRefund::isRefund decides which receipts
 * are returns, and so their status text and their reprint layout.
 */
#include "retail/sales_record.h"

#include "data/day_time.h"
#include "data/prompts.h"
#include "data/retail_database.h"
#include "retail/receipt.h"
#include "retail/sale_refund.h"
#include "station/roles.h"

namespace {

// The date is written without leading zeros, for example 2024-3-5, and is passed to datediff as
// the day to compare against.
std::string dayText(const LocalDateTime& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

// Only a YXX of "Y" or "y" makes the receipt valid; any other value, including an empty one, reads
// as voided.
StoredReceipt readReceipt(const RecordSet& rs) {
  StoredReceipt r;
  r.number = rs.text("单据编号");
  r.time = rs.text("GZSJ");
  r.remark = rs.text("备注");
  r.total = money::readCents(rs.text("总金额"));
  r.discount = money::readCents(rs.text("优惠"));
  r.payment = money::readCents(rs.text("付款"));
  r.change = money::readCents(rs.text("找零"));
  r.valid = rs.text("YXX") == "Y" || rs.text("YXX") == "y";
  return r;
}

}  // namespace

const std::vector<std::string>& SalesRecord::receiptColumns() {
  static const std::vector<std::string> c = {"序号", "单据编号", "销售时间", "总金额", "优惠",
                                             "应收", "付款",     "找零",     "备注",   "状态"};
  return c;
}

const std::vector<std::string>& SalesRecord::lineColumns() {
  static const std::vector<std::string> c = {"编号", "品名", "厂家", "规格",
                                             "单位", "数量", "单价", "合计"};
  return c;
}

std::vector<StoredReceipt> SalesRecord::receipts(const LocalDateTime& from, const LocalDateTime& to,
                                                 bool* ok) {
  // datediff('d',GZSJ,from) <= 0 keeps times on or after the from day, and datediff('d',GZSJ,to)
  // >= 0 keeps times on or before the to day. Ordering by rowid gives the order of posting.
  RecordSet rs = db_.query(
      "select * from 单据表 where datediff('d',GZSJ,?) <= 0 and datediff('d',GZSJ,?) >= 0 "
      "order by rowid",
      {dayText(from), dayText(to)});
  // A query that ran has its columns even without rows; a failed one has none.
  if (ok) *ok = !rs.columns().empty();
  std::vector<StoredReceipt> out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out.push_back(readReceipt(rs));
  return out;
}

std::optional<StoredReceipt> SalesRecord::receipt(const std::string& number) {
  // When one number has several rows, the first stored row is the one returned.
  RecordSet rs = db_.query("select * from 单据表 where 单据编号 = ? order by rowid", {number});
  rs.moveFirst();
  if (rs.eof()) return std::nullopt;
  return readReceipt(rs);
}

std::optional<std::string> SalesRecord::lastNumber() {
  // The latest row by rowid is the last receipt stored, which need not be the largest number.
  RecordSet rs = db_.query("select 单据编号 from 单据表 order by rowid desc limit 1");
  rs.moveFirst();
  if (rs.eof()) return std::nullopt;
  return rs.text("单据编号");
}

std::vector<StoredLine> SalesRecord::lines(const std::string& number) {
  RecordSet rs = db_.query("select * from 销售表 where 单据编号 = ? order by rowid", {number});
  std::vector<StoredLine> out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    StoredLine l;
    l.name = rs.text("商品名称");
    l.spec = rs.text("规格");
    l.unit = rs.text("单位");
    l.supplier = rs.text("供货商");
    l.quantity = money::readCents(rs.text("数量"));
    l.price = money::readCents(rs.text("单价"));
    out.push_back(std::move(l));
  }
  return out;
}

std::string SalesRecord::fill(TextGrid& list, const LocalDateTime& from, const LocalDateTime& to) {
  list.setHeaders(receiptColumns());
  // Only the header row is left, so list.rowCount() before each addRow gives a serial number
  // starting at 1.
  list.setRowCount(1);
  bool ok = false;
  const std::vector<StoredReceipt> found = receipts(from, to, &ok);
  if (!ok) {
    prompts_.message(kUnreadable);
    return {};
  }
  // Voided receipts are listed but add nothing to the takings. A return counts as a valid receipt
  // and also as a refund. For example, a sale payable 50.00 and its return of -20.00 give "有效单据 2
  // 张（其中退货 1 张），实收 30.00 元".
  int valid = 0, voided = 0, refunds = 0;
  money::Cents takings = 0;
  for (const StoredReceipt& r : found) {
    const bool refund = SaleRefund::isRefund(r);
    list.addRow({std::to_string(list.rowCount()), r.number, r.time, money::centsText(r.total),
                 money::centsText(r.discount), money::centsText(r.payable()),
                 money::centsText(r.payment), money::centsText(r.change), r.remark,
                 !r.valid ? "作废"
                 : refund ? "退货"
                          : "有效"});
    if (r.valid) {
      ++valid;
      if (refund) ++refunds;
      // A return's figures are negative: the takings are net of it.
      takings += r.payable();
    } else {
      ++voided;
    }
  }
  return "有效单据 " + std::to_string(valid) + " 张" +
         (refunds > 0 ? "（其中退货 " + std::to_string(refunds) + " 张）" : std::string()) +
         "，实收 " + money::centsText(takings) + " 元，作废 " + std::to_string(voided) + " 张";
}

void SalesRecord::fillLines(TextGrid& list, const std::string& number) {
  list.setHeaders(lineColumns());
  list.setRowCount(1);
  for (const StoredLine& l : lines(number)) {
    // The line amount is recomputed from the stored quantity and price with lineAmount, just as
    // the sale screen computed it.
    list.addRow({std::to_string(list.rowCount()), l.name, l.supplier, l.spec, l.unit,
                 money::centsText(l.quantity), money::centsText(l.price),
                 money::centsText(money::lineAmount(l.quantity, l.price))});
  }
}

std::optional<std::string> SalesRecord::reprintText(const std::string& number,
                                                    const ReceiptLayout& layout,
                                                    const LocalDateTime& now) {
  const std::optional<StoredReceipt> r = receipt(number);
  if (!r) {
    prompts_.message("找不到单据【" + number + "】");
    return std::nullopt;
  }
  if (!r->valid) {
    prompts_.message("单据【" + number + "】已作废，不能补打小票");
    return std::nullopt;
  }
  // A return keeps its own layout. A sale is rebuilt from its stored figures, with the reprint
  // time as an extra line under the receipt number.
  if (SaleRefund::isRefund(*r))
    return RefundReceiptText(*r, lines(number), layout, "补打时间：" + SaleTimeText(now));
  ReceiptData d;
  d.title1 = layout.title1;
  d.title2 = layout.title2;
  d.title3 = layout.title3;
  d.title4 = layout.title4;
  d.time = r->time;
  d.number = r->number;
  d.extraLines.push_back("补打时间：" + SaleTimeText(now));
  for (const StoredLine& l : lines(number))
    d.items.push_back({l.name, money::centsText(l.price), money::centsText(l.quantity),
                       money::lineAmount(l.quantity, l.price)});
  d.total = money::centsText(r->total);
  d.discount = r->discount;
  d.payable = money::centsText(r->payable());
  d.payment = money::centsText(r->payment);
  d.change = money::centsText(r->change);
  return ReceiptText(d, layout.width);
}

bool SalesRecord::voidReceipt(const std::string& number, const std::string& role) {
  // The checks run in this order: right, existence, validity, valid returns, question, then the
  // update. Each refusal shows a message and returns false without writing anything.
  if (!mayDo(role, Duty::VoidReceipt)) {
    prompts_.message(kNoRight, "警告", Prompts::Icon::Warning);
    return false;
  }
  const std::optional<StoredReceipt> r = receipt(number);
  if (!r) {
    prompts_.message("找不到单据【" + number + "】");
    return false;
  }
  if (!r->valid) {
    prompts_.message("单据【" + number + "】已经作废");
    return false;
  }
  // Returns count against their sale: voided alone, the sale would leave
  // them counting against nothing.
  if (!SaleRefund::isRefund(*r) &&
      !db_.query("select 单据编号 from 单据表 where 备注 = ? and 单据编号 LIKE 'TH%' and YXX = 'Y'",
                 {SaleRefund::kRemarkPrefix + number})
           .empty()) {
    prompts_.message("单据【" + number + "】已有退货单，请先作废它的退货单");
    return false;
  }
  if (!prompts_.yesNo("确定要作废单据【" + number + "】吗？\r\n作废后这张单据不再计入销售统计。",
                      "询问？", Prompts::Icon::Question))
    return false;
  // When the update fails, the database's error is shown and the receipt keeps its YXX.
  if (!db_.execute("update 单据表 set YXX = 'N' where 单据编号 = ?", {number})) {
    prompts_.message("作废单据失败：" + db_.lastError());
    return false;
  }
  return true;
}
