/*
 * Lays out a sale or a return as receipt text. ReceiptText normalises the width and takes the
 * column widths for it. It then adds the titles, the header lines, the column heads, one block per
 * item through itemLines, and the money lines. Widths are counted in GBK bytes by gbkLength, and
 * field, wrap and centred all use that same count.
 */
#include "retail/receipt.h"

#include <algorithm>

#include "data/text.h"

namespace {

constexpr const char* kEnd = "\r\n";

struct Columns {
  int name, price, quantity, amount;
};

// Column widths per paper width, chosen so that the column heads with their four bars fill the
// line exactly: 10+5+5+6+4 is 30, 12+5+5+6+4 is 32, 20+8+7+9+4 is 48.
Columns columnsFor(int width) {
  switch (width) {
    case receipt::k58mmWidth:
      return {12, 5, 5, 6};
    case receipt::k80mmWidth:
      return {20, 8, 7, 9};
    default:
      return {10, 5, 5, 6};
  }
}

int columnsOf(const std::string& s) { return static_cast<int>(text::gbkLength(s)); }

std::string blanks(int n) { return std::string(n > 0 ? n : 0, ' '); }

std::string rule(int width) {
  std::string out;
  // Each "━" is two GBK columns, so W/2 of them span the width; at 30 columns that is 15
  // characters.
  for (int i = 0; i < width / 2; ++i) out += "━";
  return out;
}

bool fits(const std::string& s, int width) { return columnsOf(s) <= width; }

// The lines of one sale line.
void itemLines(std::string& out, const ReceiptItem& item, int width, const Columns& c) {
  const std::string amount = money::centsText2(item.amount);
  // Fit is tested before field pads or cuts, so a figure is never shortened. The name is tested on
  // its own because a long name only moves to lines of its own.
  const bool figuresFit =
      fits(item.price, c.price) && fits(item.quantity, c.quantity) && fits(amount, c.amount);
  const std::string figures = receipt::field(item.price, c.price) + "|" +
                              receipt::field(item.quantity, c.quantity) + "|" +
                              receipt::field(amount, c.amount);
  if (figuresFit && fits(item.name, c.name)) {
    out += receipt::field(item.name, c.name) + "|" + figures + kEnd;
    return;
  }
  for (const std::string& part : receipt::wrap(item.name, width)) out += part + kEnd;
  if (figuresFit) {
    out += blanks(c.name) + "|" + figures + kEnd;
    return;
  }
  // When any figure overflows its column, all three share one line pushed to the right edge:
  // "12.50 x 3 = 37.50" is 17 columns and gets 13 blanks at width 30.
  const std::string compact = item.price + " x " + item.quantity + " = " + amount;
  if (fits(compact, width)) {
    out += blanks(width - columnsOf(compact)) + compact + kEnd;
    return;
  }
  // Figures too long even for a line of their own: one per line, whole.
  out += "单价：" + item.price + kEnd;
  out += "数量：" + item.quantity + kEnd;
  out += "小计：" + amount + kEnd;
}

}  // namespace

namespace receipt {

int normalWidth(int width) {
  return width == k58mmWidth || width == k80mmWidth ? width : kDefaultWidth;
}

std::string centred(const std::string& title, int width) {
  const int length = columnsOf(title);
  if (length >= width) return title;
  // Never past the paper: a receipt printer breaks a longer line, and the
  // title's last character would stand alone on the next one.
  const int side = (width - length) / 2 + 1;
  const int left = std::min(side, width - length);
  const int right = std::min(side, width - length - left);
  return blanks(left) + title + blanks(right);
}

std::string field(const std::string& s, int width) {
  // The cut may come out one column short when a two-byte character would straddle the edge; the
  // blanks make up the difference.
  const std::string cut = text::cutToGbkBytes(s, static_cast<std::size_t>(width));
  return cut + blanks(width - columnsOf(cut));
}

std::vector<std::string> wrap(const std::string& s, int width) {
  std::vector<std::string> lines;
  std::string rest = s;
  while (columnsOf(rest) > width) {
    std::string head = text::cutToGbkBytes(rest, static_cast<std::size_t>(width));
    if (head.empty()) {
      // A width below one character: take one code point so the loop ends.
      const std::u32string cps = text::toCodePoints(rest);
      head = text::fromCodePoints(cps.substr(0, 1));
    }
    lines.push_back(head);
    rest.erase(0, head.size());
  }
  lines.push_back(rest);
  return lines;
}

}  // namespace receipt

std::string ReceiptText(const ReceiptData& d, int width) {
  width = receipt::normalWidth(width);
  const Columns c = columnsFor(width);
  const std::string ruleLine = rule(width) + kEnd;
  std::string out;
  out += receipt::centred(d.title1, width) + kEnd;
  out += receipt::centred(d.title2, width) + kEnd;
  // A non-empty refundOf alone makes the receipt a return's, switching the heading, the labels and
  // the closing lines.
  const bool refund = !d.refundOf.empty();
  if (refund) out += receipt::centred("退货单", width) + kEnd;
  out += kEnd;
  out += (refund ? "退货时间：" : "销售时间：") + d.time + kEnd;
  out += (refund ? "退货单号：" : "单据编号：") + d.number + kEnd;
  if (refund) out += "原单据编号：" + d.refundOf + kEnd;
  for (const std::string& extra : d.extraLines) out += extra + kEnd;
  out += ruleLine;
  out += receipt::field(" 商品名称", c.name) + "|" + receipt::field("单价", c.price) + "|" +
         receipt::field("数量", c.quantity) + "|" + receipt::field(" 小计", c.amount) + "|" + kEnd;
  out += ruleLine;
  for (const ReceiptItem& item : d.items) itemLines(out, item, width, c);
  out += ruleLine;
  if (refund) {
    out += "退货金额：" + d.total + "元" + kEnd;
    // The discount is formatted here from fen in its shortest form, while the other figures arrive
    // as texts the caller already formatted.
    if (d.discount != 0) out += "扣回优惠：" + money::centsText(d.discount) + "元" + kEnd;
    out += "退款：" + d.payable + "元" + kEnd;
    out += ruleLine;
  } else {
    out += "总计：" + d.total + "元" + kEnd;
    if (d.discount != 0) out += "优惠：" + money::centsText(d.discount) + "元" + kEnd;
    out += "需付款：" + d.payable + "元" + kEnd;
    out += ruleLine;
    out += "付款：" + d.payment + "元" + kEnd;
    out += "找零：" + d.change + "元" + kEnd;
    out += ruleLine;
  }
  out += d.title3 + kEnd;
  out += d.title4 + kEnd;
  return out;
}
