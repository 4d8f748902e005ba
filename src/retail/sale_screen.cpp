/*
 * Holds the sale being rung up at the counter: a list of SaleLine values mirrored in grid_, where
 * grid row n shows lines_[n-1], plus the discount, payment and remark texts and the totals derived
 * from them. The entry box feeds enterPressed, which finds goods by exact code, by a quantity
 * prefix or by LIKE searches. It also feeds entryChanged and entryTyped, which act on the current
 * line with the "-", "+" and "/" shortcuts. Every change to the lines ends in recomputeTotals,
 * which also sets the payment back to the payable amount. postSale checks the sale and stores it
 * in one transaction, then clears it; snapshot and restore move a sale out to a held copy and
 * back.
 */
#include "retail/sale_screen.h"

#include <set>
#include <utility>

#include "data/day_time.h"
#include "data/prompts.h"
#include "data/retail_database.h"
#include "data/text.h"
#include "retail/receipt.h"
#include "retail/retail_text.h"

namespace {

// Only ASCII digits pass. The empty text fails, so firstFreeNumber then tries its wanted number
// once and does not count up.
bool isDigitText(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "12*6902": the quantity typed before "*" (hundredths) and the code after
// it; nothing when the text does not start with a positive quantity of at
// most two decimals.
std::optional<std::pair<money::Cents, std::string>> quantityAndCode(const std::string& text) {
  const std::size_t star = text.find('*');
  if (star == std::string::npos) return std::nullopt;
  const std::string typed = text::trim(text.substr(0, star));
  if (typed.empty() || typed.size() > 12) return std::nullopt;
  int points = 0;
  for (char c : typed) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  // Only digits with at most one point inside pass: "1.5*code" gives 150 hundredths, while ".5",
  // "5." and "1.2.3" give nothing.
  if (points > 1 || typed.front() == '.' || typed.back() == '.' || money::finerThanCents(typed))
    return std::nullopt;
  const money::Cents quantity = money::readCents(typed);
  // A zero or oversized quantity gives nothing, so enterPressed then searches the whole text as it
  // stands; "12*6902" gives 1200 and "6902".
  if (quantity <= 0 || quantity > SaleScreen::kMostTypedQuantity) return std::nullopt;
  return std::make_pair(quantity, text::trim(text.substr(star + 1)));
}

}  // namespace

// unixSeconds gives a count of seconds and at most its first ten digits are kept, so numbers read
// "LX" plus the seconds, one new number per second.
std::string NewReceiptNumberAt(const LocalDateTime& now) {
  return "LX" + std::to_string(unixSeconds(now)).substr(0, 10);
}

const std::vector<std::string>& SaleScreen::headers() {
  static const std::vector<std::string> h = {"编号", "品名", "厂家", "规格",
                                             "单位", "数量", "单价", "合计"};
  return h;
}

SaleScreen::SaleScreen(RetailDatabase& db, Prompts& prompts, const Clock& clock)
    : db_(db), prompts_(prompts), clock_(clock), grid_(headers()) {}

// ---- the tab and the sale --------------------------------------------------

void SaleScreen::open() {
  grid_.setHeaders(headers());
  tick();
  newReceiptNumber();
}

void SaleScreen::tick() { clockText_ = SaleTimeText(clock_.now()); }

void SaleScreen::newReceiptNumber() { receiptNumber_ = NewReceiptNumberAt(clock_.now()); }

// lines_ and the grid are left alone here, and so are remark_ and discountVisible_; postSale,
// cancelSale and clearAfterHolding call clearLines first.
void SaleScreen::resetSale() {
  newReceiptNumber();
  kinds_.clear();
  quantityTotal_.clear();
  total_ = 0;
  discountText_ = "0";
  paymentText_ = "0";
  change_ = 0;
}

bool SaleScreen::cancelSale() {
  if (lines_.empty()) {
    prompts_.balloon(kNothingToCancel);
    return false;
  }
  if (!prompts_.yesNo("确定要取消整单吗？\r\n屏幕上的 " + std::to_string(lines_.size()) +
                          " 行商品将全部清除，不保存也不打印。",
                      "询问？", Prompts::Icon::Question))
    return false;
  clearLines();
  resetSale();
  entry_.clear();
  // 100 hundredths is one unit, so the next good added counts once.
  nextQuantity_ = 100;
  return true;
}

void SaleScreen::clearLines() {
  lines_.clear();
  // setRowCount(1) leaves no line rows, and setCurrent(-1, -1) clears the cursor, so moveCursor
  // and entryChanged see no current line.
  grid_.setRowCount(1);
  grid_.setCurrent(-1, -1);
}

// ---- lines -----------------------------------------------------------------

void SaleScreen::writeLine(int row) {
  const SaleLine& l = lines_[row - 1];
  grid_.setRow(
      row, {std::to_string(row), l.name, l.supplier, l.spec, l.unit, money::centsText(l.quantity),
            money::centsText(l.price), money::centsText(l.amount())});
}

void SaleScreen::renumber() {
  // Numbers follow grid rows, so they stay in sequence after a row is removed.
  for (int row = 1; row < grid_.rowCount(); ++row) grid_.setCell(row, kNumber, std::to_string(row));
}

void SaleScreen::appendLine(const SaleLine& line) {
  lines_.push_back(line);
  grid_.addRow();
  writeLine(static_cast<int>(lines_.size()));
}

void SaleScreen::addSaleLine(const std::string& name, const std::string& spec,
                             const std::string& unit, money::Cents price,
                             const std::string& supplier) {
  // std::exchange gives this line the quantity set by an "n*" prefix and resets it to one unit for
  // the next line.
  appendLine(SaleLine{name, supplier, spec, unit, std::exchange(nextQuantity_, 100), price});
  renumber();
  entry_.clear();
  // The new line becomes current, so the "-", "+" and "/" shortcuts act on it.
  grid_.setCurrent(static_cast<int>(lines_.size()), 0);
  recomputeTotals();
}

void SaleScreen::moveCursor(int delta) {
  if (lines_.empty()) return;
  // Without a current line either key starts at the first line.
  int row = grid_.currentRow() < 1 ? 1 : grid_.currentRow() + delta;
  if (row < 1) row = 1;
  if (row > static_cast<int>(lines_.size())) row = static_cast<int>(lines_.size());
  grid_.setCurrent(row, 0);
}

bool SaleScreen::deleteCurrentLine() {
  const int row = grid_.currentRow();
  if (row < 1 || row > static_cast<int>(lines_.size())) return false;
  lines_.erase(lines_.begin() + (row - 1));
  grid_.removeRow(row);
  renumber();
  recomputeTotals();
  return true;
}

void SaleScreen::recomputeTotals() {
  std::set<std::string> names;
  long long wholeUnits = 0;
  total_ = 0;
  for (const SaleLine& l : lines_) {
    names.insert(l.name);
    // The shown count of pieces is whole: each line's quantity is added and
    // the sum cut to a whole number after every addition.
    wholeUnits = (wholeUnits * 100 + l.quantity) / 100;
    total_ += l.amount();
  }
  kinds_ = std::to_string(names.size());
  quantityTotal_ = std::to_string(wholeUnits);
  // An empty sale shows blank counts rather than "0".
  if (lines_.empty()) {
    kinds_.clear();
    quantityTotal_.clear();
  }
  // Every change to the lines sets the payment box back to the payable amount, so the change is
  // zero until the cashier types a payment.
  paymentText_ = payable();
  change_ = 0;
}

// ---- the entry box ---------------------------------------------------------

bool SaleScreen::addFrom(RecordSet& rows) {
  // Only the first row is used; every caller adds only when its query matched exactly one row.
  rows.moveFirst();
  if (rows.eof()) return false;
  addSaleLine(rows.text("名称"), rows.text("规格"), rows.text("单位"),
              money::readCents(rows.text("单价")), rows.text("供货商"));
  return true;
}

SaleScreen::Lookup SaleScreen::enterPressed(const std::string& text) {
  std::string t = text::trim(text);
  // The quantity is reset first, so a quantity from an earlier entry never carries over to this
  // one.
  nextQuantity_ = 100;
  entry_ = text;
  if (auto typed = quantityAndCode(t)) {
    // A good whose whole code is the text ("2*3") is that good, once.
    RecordSet whole = db_.query("select * from 商品资料 where 备注 = ? limit 2", {t});
    if (whole.recordCount() == 1 && addFrom(whole)) {
      searchText_ = t;
      return Lookup::Added;
    }
    // Otherwise the typed quantity is kept for the line that gets added and only the code is
    // searched: "3*牛奶" searches "牛奶" and adds it with a quantity of 3.00.
    nextQuantity_ = typed->first;
    t = typed->second;
  }
  searchText_ = t;
  if (t.empty()) return Lookup::Picker;
  // A scanned barcode is the whole code: the exact match is the answer.
  RecordSet exact = db_.query("select * from 商品资料 where 备注 = ? limit 2", {t});
  if (exact.recordCount() == 1 && addFrom(exact)) return Lookup::Added;
  // Two goods with the same code give no single answer, so the picker opens and the LIKE searches
  // are skipped.
  if (exact.recordCount() > 1) return Lookup::Picker;
  // likeLiteral makes the text match as a plain substring. The columns are tried in order (code,
  // pinyin code, name), and the first that matches exactly one good adds it; "limit 2" is enough
  // to tell one match from several.
  const std::string pattern = "%" + likeLiteral(t) + "%";
  for (const char* column : {"备注", "拼音码", "名称"}) {
    RecordSet rows = db_.query(
        std::string("select * from 商品资料 where ") + column + " LIKE ? ESCAPE '\\' limit 2",
        {pattern});
    if (rows.recordCount() == 1 && addFrom(rows)) return Lookup::Added;
  }
  return Lookup::Picker;
}

void SaleScreen::addPicked(const std::vector<std::string>& row) {
  // Missing cells read as empty.
  auto cell = [&](std::size_t i) { return i < row.size() ? row[i] : std::string(); };
  const std::string name = cell(1), supplier = cell(2), spec = cell(3), unit = cell(4);
  // The stored price is the one that is charged, whatever the picker's row
  // says.
  money::Cents price = money::readCents(cell(5));
  // The stored row is found by name, then by spec and supplier; when none matches, the picker's
  // price stands.
  RecordSet stored = db_.query("select * from 商品资料 where 名称 = ?", {name});
  for (stored.moveFirst(); !stored.eof(); stored.moveNext()) {
    if (stored.text("规格") == spec && stored.text("供货商") == supplier) {
      price = money::readCents(stored.text("单价"));
      break;
    }
  }
  addSaleLine(name, spec, unit, price, supplier);
}

bool SaleScreen::entryChanged(const std::string& text) {
  entry_ = text;
  // Only short texts, of at most kShortcutMaxBytes GBK bytes, can be shortcuts; the box keeps
  // anything longer for enterPressed.
  if (text.empty() || text::gbkLength(text) > kShortcutMaxBytes) return false;
  const int row = grid_.currentRow();
  if (row < 1 || row > static_cast<int>(lines_.size())) return false;
  SaleLine& line = lines_[row - 1];
  // "-" removes a line of 1.00 or less and takes one unit off any other line; a trailing "+" adds
  // one unit.
  if (text == "-") {
    if (line.quantity <= 100) {
      lines_.erase(lines_.begin() + (row - 1));
      grid_.removeRow(row);
      renumber();
    } else {
      line.quantity -= 100;
    }
  } else if (text.back() == '+') {
    line.quantity += 100;
  } else if (text.back() == '/') {
    // An amount followed by "/" sets the quantity that quantityFor gives for that amount at the
    // line's price; a line priced at zero or less cannot be set this way.
    const money::Cents amount = money::readCents(text.substr(0, text.size() - 1));
    if (amount <= 0 || line.price <= 0) return false;
    const money::Cents quantity = money::quantityFor(amount, line.price);
    if (quantity <= 0) return false;
    line.quantity = quantity;
  } else {
    return false;
  }
  // Every row is rewritten, because "-" may have removed a row and shifted the ones below it.
  for (int r = 1; r <= static_cast<int>(lines_.size()); ++r) writeLine(r);
  entry_.clear();
  recomputeTotals();
  return true;
}

// texts are the box's successive contents. After a shortcut acts, later texts are judged only by
// what was typed after it, so "+" then "++" adds two units. entry_ keeps what remains of the last
// text.
bool SaleScreen::entryTyped(const std::vector<std::string>& texts, const std::string& last) {
  std::string usedUp;  // the box's text when a key last acted
  auto rest = [&usedUp](const std::string& text) {
    return text.compare(0, usedUp.size(), usedUp) == 0 ? text.substr(usedUp.size()) : text;
  };
  bool acted = false;
  for (const std::string& text : texts) {
    if (entryChanged(rest(text))) {
      acted = true;
      usedUp = text;
    }
  }
  entry_ = rest(last);
  return acted;
}

// ---- the boxes -------------------------------------------------------------

void SaleScreen::setDiscountText(const std::string& text) {
  discountText_ = text;
  paymentText_ = payable();
  change_ = 0;
}

bool SaleScreen::toggleDiscount() {
  if (discountVisible_) {
    setDiscountText("0");
    discountVisible_ = false;
  } else {
    discountVisible_ = true;
  }
  return discountVisible_;
}

void SaleScreen::setPaymentText(const std::string& text) {
  paymentText_ = text;
  change_ = paymentCents() - payableCents();
}

// ---- posting ---------------------------------------------------------------

std::optional<std::string> SaleScreen::firstFreeNumber(const std::string& wanted) {
  const std::string digits = wanted.size() > 2 ? wanted.substr(2) : std::string();
  // A tail that is not all digits, or is longer than 18 digits (which may not fit in long long),
  // is tried once and never counted up.
  long long n = isDigitText(digits) && digits.size() <= 18 ? std::stoll(digits) : -1;
  std::string candidate = wanted;
  for (int tries = 0; tries < 100000; ++tries) {
    RecordSet taken = db_.query("select count(*) as n from 单据表 where 单据编号 = ?", {candidate});
    if (taken.eof()) return std::nullopt;  // the query failed: no number is known free
    if (taken.text("n") == "0") return candidate;
    if (n < 0) return std::nullopt;
    // If "LX100" is taken, "LX101" is tried next.
    candidate = "LX" + std::to_string(++n);
  }
  return std::nullopt;
}

// Runs inside postSale's transaction. It stops at the first failed insert and reports false, so
// postSale rolls back.
bool SaleScreen::store(const std::string& number, const std::string& time) {
  bool ok =
      db_.execute(kInsertReceipt, {number, money::toReal(paymentCents()),
                                   money::toReal(changeCents()), money::toReal(total_),
                                   money::toReal(discountCents()), time, SqlSafeText(remark_)});
  for (const SaleLine& l : lines_) {
    if (!ok) break;
    ok = db_.execute(kInsertLine,
                     {SqlSafeText(l.name), SqlSafeText(l.spec), money::toReal(l.quantity),
                      money::toReal(l.price), time, number, SqlSafeText(l.unit), l.supplier});
  }
  return ok;
}

ReceiptData SaleScreen::receiptData(const std::string& number, const std::string& time,
                                    const ReceiptLayout& layout) const {
  ReceiptData d;
  d.title1 = layout.title1;
  d.title2 = layout.title2;
  d.title3 = layout.title3;
  d.title4 = layout.title4;
  d.time = time;
  d.number = number;
  for (const SaleLine& l : lines_)
    d.items.push_back(
        {SqlSafeText(l.name), money::centsText(l.price), money::centsText(l.quantity), l.amount()});
  d.total = total();
  d.discount = discountCents();
  d.payable = payable();
  d.payment = money::centsText(paymentCents());
  d.change = change();
  return d;
}

std::optional<SaleScreen::Posted> SaleScreen::postSale(const ReceiptLayout& layout) {
  if (lines_.empty()) {
    prompts_.balloon(kNothingToPost);
    return std::nullopt;
  }
  if (paymentCents() < payableCents()) {
    prompts_.balloon(kPaymentTooSmall);
    return std::nullopt;
  }
  if (discountCents() < 0) {
    prompts_.balloon(kNegativeDiscount);
    return std::nullopt;
  }
  if (discountCents() > total_) {
    prompts_.balloon(kDiscountAboveTotal);
    return std::nullopt;
  }
  // The first line without a positive quantity becomes current, so the cashier sees which one
  // stops posting.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].quantity <= 0) {
      grid_.setCurrent(static_cast<int>(i) + 1, 0);
      prompts_.balloon("<font>第" + std::to_string(i + 1) + "行的数量必须大于0，无法过账</font>");
      return std::nullopt;
    }
  }
  // A payment that would give kChangeLimit or more in change is refused as a typing slip.
  if (paymentCents() - payableCents() >= kChangeLimit) {
    prompts_.balloon(kPaymentImplausible);
    return std::nullopt;
  }
  grid_.setCurrent(static_cast<int>(lines_.size()), 0);
  // A discount that reads as zero is shown as "0" again, whatever was typed.
  if (discountCents() == 0) discountText_ = "0";
  const std::string time = SaleTimeText(clock_.now());

  // The receipt and all its lines, or nothing.
  std::optional<std::string> number;
  // BEGIN IMMEDIATE holds the write lock while the free number is looked up and used, so another
  // writer cannot take it in between.
  bool stored = db_.execute("BEGIN IMMEDIATE");
  if (stored) {
    number = firstFreeNumber(receiptNumber_);
    stored = number && store(*number, time) && db_.execute("COMMIT");
    if (!stored) db_.execute("ROLLBACK");
  }
  if (!stored) {
    prompts_.message(std::string(kStoreFailed) +
                     (db_.lastError().empty() ? "" : "\r\n（" + db_.lastError() + "）"));
    return std::nullopt;
  }
  // The print is built before clearLines and resetSale, because receiptData reads lines_ and the
  // totals.
  Posted posted{*number, time, ReceiptText(receiptData(*number, time, layout), layout.width)};
  clearLines();
  resetSale();
  return posted;
}

// ---- holding ---------------------------------------------------------------

HeldSale SaleScreen::snapshot() const {
  HeldSale h;
  // The held rows are the grid's text cells, which restore reads back in the same column order.
  for (int row = 1; row < grid_.rowCount(); ++row) h.rows.push_back(grid_.row(row));
  h.discount = discountText_;
  h.remark = remark_;
  return h;
}

void SaleScreen::clearAfterHolding() {
  clearLines();
  resetSale();
}

bool SaleScreen::restore(const HeldSale& held) {
  // A held sale comes back only into an empty screen.
  if (hasSale()) return false;
  std::vector<SaleLine> lines;
  for (const std::vector<std::string>& cells : held.rows) {
    // Any bad row rejects the whole held sale with nothing added, because lines are appended only
    // after every row has been read.
    if (cells.size() != kColumns || cells[kName].empty()) return false;
    bool quantityOk = false, priceOk = false;
    SaleLine l{cells[kName],
               cells[kSupplier],
               cells[kSpec],
               cells[kUnit],
               money::readCents(cells[kQuantity], &quantityOk),
               money::readCents(cells[kPrice], &priceOk)};
    if (!quantityOk || !priceOk) return false;
    lines.push_back(std::move(l));
  }
  if (lines.empty()) return false;
  for (const SaleLine& l : lines) appendLine(l);
  renumber();
  grid_.setCurrent(static_cast<int>(lines_.size()), 0);
  remark_ = held.remark;
  // An empty held discount becomes "0"; a non-zero discount makes the discount box visible again.
  discountText_ = held.discount.empty() ? "0" : held.discount;
  if (discountCents() != 0) discountVisible_ = true;
  // recomputeTotals also sets the payment to the restored sale's payable amount.
  recomputeTotals();
  return true;
}
