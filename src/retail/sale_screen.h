// The sale screen (SaleScreen): the counter's sale in progress and
// everything the retail tab shows around it.
//
// The sale is held as exact numbers (money in fen, quantities in hundredths,
// retail/money.h); the grid "高级表格_零售" and the labels are renderings of
// it, rewritten after every change, so what is shown, stored and printed is
// always the same figure.
//
// Grid: row 0 holds the headers 编号 品名 厂家 规格 单位 数量 单价 合计, rows
// 1..n the sale lines; the grid's current row is the line the quantity keys
// act on. The same good may stand on several lines; lines are never merged.
//
// Rules of this screen that differ from a plain cash register, and why:
// - A scanned code is looked up first as an exact barcode, then as part of a
//   barcode, of a pinyin code and of a name; "%" and "_" typed or scanned are
//   literal characters, never wildcards. Several matches or none never pick
//   a good: the window opens the goods picker (enterPressed says so).
// - "-" on a line of quantity 1 or less removes the line, so the keys never
//   make a quantity negative; posting refuses a line of quantity 0 or less
//   and a discount above the total.
// - Posting stores the receipt and all its lines in one transaction, under
//   the first receipt number not yet used (two sales within one second get
//   two numbers); when the database refuses, nothing is stored, the sale
//   stays on the screen and the cashier is told.
// - A payment that would give 10,000 元 or more of change is refused: it is
//   a barcode scanned into the payment box, not money.
// - A quantity typed before a code ("12*" then the scan) is the quantity of
//   the line the code adds, also when the code goes to the goods picker. The
//   part before "*" counts only when it is a positive number of at most two
//   decimals; otherwise the whole text is the code.
// - The whole sale can be cancelled at once, after a yes: nothing is stored
//   or printed, and the next sale gets a new receipt number.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/text_grid.h"
#include "retail/money.h"

class Prompts;
class RecordSet;
class RetailDatabase;
struct ReceiptData;

struct SaleLine {
  std::string name, supplier, spec, unit;
  money::Cents quantity = 100;  // hundredths of a unit
  money::Cents price = 0;       // fen
  money::Cents amount() const { return money::lineAmount(quantity, price); }
};

// What a held sale keeps: the grid's cells, the discount and the remark.
struct HeldSale {
  std::vector<std::vector<std::string>> rows;  // data rows, 8 cells each
  std::string discount = "0";
  std::string remark;
};

// The titles and paper width a receipt is laid out with.
struct ReceiptLayout {
  std::string title1, title2, title3, title4;
  int width = 30;
};

// How a posted receipt is stored: its row, then one row per line (a sale's
// and a return's alike), bound in this order.
inline constexpr const char* kInsertReceipt =
    "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注) values(?,?,?,?,?,?,?)";
inline constexpr const char* kInsertLine =
    "insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
    "values(?,?,?,?,?,?,?,?)";

class SaleScreen {
 public:
  static constexpr int kColumns = 8;
  enum Column { kNumber, kName, kSupplier, kSpec, kUnit, kQuantity, kPrice, kAmount };

  static constexpr const char* kEntryCaption = "录入框(F11)：";
  static constexpr const char* kEntryHint = "+：增加数量  -：减少数量";
  static constexpr const char* kScannerTip =
      "<font>支持扫码枪录入，一定要在产品信息里面录入厂家编号或用扫码枪扫描产品条形码录入</font>";
  static constexpr const char* kNothingFound = "<font>没有检索到相应的商品资料</font>";
  static constexpr const char* kNothingToPost = "<font>没有录入商品资料，无法过账</font>";
  static constexpr const char* kPaymentTooSmall = "<font>付款金额必须大于应付款</font>";
  static constexpr const char* kNegativeDiscount = "<font>优惠金额不能是负数</font>";
  static constexpr const char* kDiscountAboveTotal = "<font>优惠金额不能大于总金额</font>";
  static constexpr const char* kPaymentImplausible =
      "<font>付款金额过大（找零超过一万元），请核对付款金额</font>";
  static constexpr const char* kNothingToHold = "<font>没有录入商品资料，不能挂单</font>";
  static constexpr const char* kNothingToCancel = "<font>没有录入商品资料，不用取消</font>";
  // The largest quantity typed before a code ("99999*").
  static constexpr money::Cents kMostTypedQuantity = 9'999'900;
  static constexpr const char* kStoreFailed =
      "写入数据库失败，销售单仍保留在屏幕上，没有保存也没有打印。\r\n请检查后重新过账。";
  // Change from this amount up is taken for a scanned code, not money.
  static constexpr money::Cents kChangeLimit = 1'000'000;
  // Longer entry texts are codes or names, never quantity keys.
  static constexpr std::size_t kShortcutMaxBytes = 17;

  static const std::vector<std::string>& headers();

  SaleScreen(RetailDatabase& db, Prompts& prompts, const Clock& clock);

  // ---- what the window shows --------------------------------------------
  TextGrid& grid() { return grid_; }
  const TextGrid& grid() const { return grid_; }
  const std::vector<SaleLine>& lines() const { return lines_; }
  bool hasSale() const { return !lines_.empty(); }
  const std::string& receiptNumber() const { return receiptNumber_; }
  const std::string& clockText() const { return clockText_; }
  const std::string& entry() const { return entry_; }
  const std::string& kinds() const { return kinds_; }
  const std::string& quantityTotal() const { return quantityTotal_; }
  std::string total() const { return money::centsText(total_); }
  const std::string& discountText() const { return discountText_; }
  bool discountVisible() const { return discountVisible_; }
  std::string payable() const { return money::centsText(payableCents()); }
  const std::string& paymentText() const { return paymentText_; }
  std::string change() const { return money::centsText(changeCents()); }
  const std::string& remark() const { return remark_; }
  // The last search text of the entry box (the goods picker filters by it).
  const std::string& searchText() const { return searchText_; }

  money::Cents totalCents() const { return total_; }
  money::Cents discountCents() const { return money::readCents(discountText_); }
  money::Cents payableCents() const { return total_ - discountCents(); }
  money::Cents paymentCents() const { return money::readCents(paymentText_); }
  money::Cents changeCents() const { return change_; }

  // ---- the tab and the sale ----------------------------------------------
  // The tab was opened: headers, clock, first receipt number.
  void open();
  // The clock's tick: the current time as SaleTimeText.
  void tick();
  // "LX" + the seconds of now (cut to 10 digits).
  void newReceiptNumber();
  // A new sale: new receipt number, counts emptied, amounts "0". The remark
  // stays for the next sale; the discount box keeps its visibility.
  void resetSale();
  // Cancels the whole sale after asking: the lines are cleared and the sale
  // reset; nothing is stored. False when there is no sale or the answer is no.
  bool cancelSale();

  // ---- the entry box -----------------------------------------------------
  enum class Lookup { Added, Picker };
  // Enter: the trimmed text is looked up; Picker means the window opens the
  // goods picker filtered by searchText() (also for an empty text). A
  // quantity before "*" ("12*6902") is the new line's quantity.
  Lookup enterPressed(const std::string& text);
  // The quantity the next added line gets (hundredths): 1, or the one typed
  // before the code.
  money::Cents nextQuantity() const { return nextQuantity_; }
  // The goods picker found nothing: the entry box is emptied (the window
  // shows kNothingFound).
  void pickerFoundNothing() {
    entry_.clear();
    nextQuantity_ = 100;
  }
  // The picker's row (序号, 商品名称, 供货商, 规格, 单位, 单价, ...): the good
  // is added with its stored price (the list shows a rounded one).
  void addPicked(const std::vector<std::string>& row);
  // The text of the entry box changed by hand (never in the middle of a
  // scan: the window holds the texts back until the keys are known not to
  // be one, retail/entry_keys.h). "-", "...+" and "amount/" act on the
  // current line; true when one did (the entry box is then empty).
  bool entryChanged(const std::string& text);
  // The texts the box had after each of a person's keys, judged in turn as
  // if each had been judged when typed: a key that acted empties the box, so
  // the next text counts from there ("+", "++", "++-" adds one). `last` is
  // the box's text after the last key; what of it was not used up stays in
  // the box. True when a key acted.
  bool entryTyped(const std::vector<std::string>& texts, const std::string& last);
  void setEntry(const std::string& text) { entry_ = text; }

  // AddSaleLine: a new line of quantity 1 (or the quantity typed before the
  // code), current, totals recomputed.
  void addSaleLine(const std::string& name, const std::string& spec, const std::string& unit,
                   money::Cents price, const std::string& supplier);
  // Up and Down: the previous or next line (column 0).
  void moveCursor(int delta);
  // Delete: the current line is removed; nothing without one.
  bool deleteCurrentLine();

  // ---- the boxes ---------------------------------------------------------
  void setDiscountText(const std::string& text);
  // F3: a visible discount box is set to "0" and hidden, a hidden one shown.
  // Returns whether it is visible now.
  bool toggleDiscount();
  void setPaymentText(const std::string& text);
  // The payment box got the focus: it is emptied (the change shows minus the
  // payable until an amount is typed).
  void paymentFocused() { setPaymentText(""); }
  void setRemark(const std::string& text) { remark_ = text; }

  // ---- posting -----------------------------------------------------------
  struct Posted {
    std::string number;  // the receipt number stored
    std::string time;    // the posting time as SaleTimeText
    std::string receiptText;
  };
  // PostSale: the checks (a refusal is a balloon and nothing else), then the
  // receipt and its lines in one transaction. On success the screen is
  // cleared for the next sale and the receipt text returned; the caller
  // prints it. On a failure of the database the sale stays on the screen and
  // kStoreFailed is shown.
  std::optional<Posted> postSale(const ReceiptLayout& layout);

  // ---- holding -----------------------------------------------------------
  HeldSale snapshot() const;
  // Clears the grid and resets the sale (after the held file was written).
  void clearAfterHolding();
  // Loads a held sale into the empty screen (the receipt number stays);
  // false when the screen has a sale or a row is not a sale line.
  bool restore(const HeldSale& held);

 private:
  void appendLine(const SaleLine& line);
  void writeLine(int row);
  void renumber();
  void recomputeTotals();
  void clearLines();
  bool addFrom(RecordSet& rows);
  std::optional<std::string> firstFreeNumber(const std::string& wanted);
  bool store(const std::string& number, const std::string& time);
  ReceiptData receiptData(const std::string& number, const std::string& time,
                          const ReceiptLayout& layout) const;

  RetailDatabase& db_;
  Prompts& prompts_;
  const Clock& clock_;
  TextGrid grid_;
  std::vector<SaleLine> lines_;
  std::string receiptNumber_;
  std::string clockText_;
  std::string entry_;
  std::string searchText_;
  money::Cents nextQuantity_ = 100;
  std::string kinds_;
  std::string quantityTotal_;
  money::Cents total_ = 0;
  money::Cents change_ = 0;
  std::string discountText_ = "0";
  bool discountVisible_ = true;
  std::string paymentText_ = "0";
  std::string remark_;
};

// The receipt number of a time: "LX" + the Unix seconds (UTC+8 rule), cut to
// 10 digits.
std::string NewReceiptNumberAt(const LocalDateTime& now);
