// The printed receipt of a sale (ReceiptText): plain text lines, each ended by
// CR LF, laid out in columns counted in GBK bytes (a Chinese character takes
// two columns).
//
// The default layout is 30 columns wide (what the station's receipts have
// always looked like); 32 columns suit 58 mm printers and 48 columns 80 mm
// ones. Layout at width W:
//   title1, title2   centred: a title of L < W columns gets floor((W-L)/2)+1
//                    blanks on each side, as many as the line holds without
//                    passing W columns (those on the right are left out
//                    first); one of W columns or more is printed as it is,
//                    so a title exactly as wide as the paper stays one line
//   (empty line)
//   销售时间：<time>
//   单据编号：<number>
//   [extra lines, e.g. the time of a reprint]
//   rule             "━" repeated W/2 times
//   column heads     " 商品名称 |单价 |数量 | 小计 |" at 30 columns
//   rule
//   one line per sale line: name | unit price | quantity | line amount, each
//                    padded to its column (30 columns: 10, 5, 5, 6); the line
//                    amount always has two decimals.
//   rule
//   总计：<total>元
//   优惠：<discount>元          (only when there is a discount)
//   需付款：<payable>元
//   rule
//   付款：<payment>元
//   找零：<change>元
//   rule
//   title3
//   title4
// A return's receipt (refundOf set) has "退货单" centred under the titles,
// "退货时间：", "退货单号：" and "原单据编号：" at the top, and closes with
// 退货金额：<total>元, 扣回优惠：<discount>元 (when any) and 退款：<payable>元
// in place of the sale's five lines of money.
//
// Nothing is ever cut in a way that changes what the receipt says: a sale
// line whose name or figures do not fit their columns gets the whole name on
// a line of its own (wrapped at W columns between characters) and the figures
// below it, in their columns when they fit there, else as
// "<price> x <quantity> = <amount>" at the right edge. A Chinese character is
// never split.
#pragma once

#include <string>
#include <vector>

#include "retail/money.h"

struct ReceiptItem {
  std::string name;      // cleaned goods name
  std::string price;     // unit price as shown
  std::string quantity;  // quantity as shown
  money::Cents amount = 0;
};

struct ReceiptData {
  std::string title1, title2, title3, title4;
  std::string time;
  std::string number;
  std::vector<std::string> extraLines;  // after the receipt number
  std::vector<ReceiptItem> items;
  std::string total, payable, payment, change;  // texts as shown
  money::Cents discount = 0;
  // A return's receipt: the number of the receipt the goods came from. The
  // receipt is then headed "退货单", its figures are what is paid back and
  // it closes with "退货金额", "扣回优惠" (when any) and "退款".
  std::string refundOf;
};

namespace receipt {

// The paper widths offered: the default layout and the two printer sizes.
inline constexpr int kDefaultWidth = 30;
inline constexpr int k58mmWidth = 32;
inline constexpr int k80mmWidth = 48;
// kDefaultWidth for any other number.
int normalWidth(int width);

// A title centred at width W (see above).
std::string centred(const std::string& title, int width);
// The text padded with blanks to w columns, or cut to w columns between
// characters (a character that would be split is dropped and a blank takes
// its place).
std::string field(const std::string& text, int width);
// The text broken into lines of at most w columns, never inside a character.
std::vector<std::string> wrap(const std::string& text, int width);

}  // namespace receipt

// The receipt's lines, each ended by CR LF.
std::string ReceiptText(const ReceiptData& data, int width = receipt::kDefaultWidth);
