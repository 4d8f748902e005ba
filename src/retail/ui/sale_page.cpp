/*
 * Lays out the counter's sale screen and drives a SaleScreen from it: widget events are passed to
 * the screen, and render() copies the screen's texts back into the labels and boxes. Keys typed
 * into the entry box are recorded in EntryKeys and judged either on Enter, after kQuietMs of quiet
 * through quiet_, or by settleEntry() before another action runs. The payment box uses a
 * ScanDetector to catch a code scanned into it by mistake. Posting, reprinting and the record
 * window first pass ensureOpen(). programEnding holds an unposted sale and asks RetailBackup for
 * its copy.
 */
#include "retail/ui/sale_page.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <utility>

#include "data/prompts.h"
#include "data/ui/text_grid_model.h"
#include "retail/retail_opening.h"
#include "retail/sales_record.h"
#include "retail/ui/backup_window.h"
#include "retail/ui/held_sales_window.h"
#include "retail/ui/print_settings_window.h"
#include "retail/ui/sales_record_window.h"
#include "retail/ui/sales_statistics_window.h"
#include "retail/ui/system_receipt_printer.h"
#include "station/action_gate.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"

namespace {

// These values are matched against the virtualKey argument of functionKey; any other value falls
// through to the default case and does nothing.
enum Key { kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117, kF8 = 119, kF9 = 120, kF11 = 122 };

// Sets a box's text only when it differs, so the cursor of a box being typed
// in stays where it is.
void showText(QLineEdit* box, const std::string& text) {
  const QString t = qs(text);
  if (box->text() != t) box->setText(t);
}

// A key counts as a character only when it yields printable text with no Control, Alt or Meta
// held. So Ctrl+V, or Shift pressed alone (empty text), gives false.
bool isCharacterKey(const QKeyEvent* key) {
  const QString t = key->text();
  return !t.isEmpty() && t.at(0).isPrint() &&
         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QLabel* fieldCaption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setProperty("role", "field");
  return l;
}

// A label that shows a figure, larger than the captions.
QLabel* figure(const QString& name, QWidget* parent, double scale) {
  // The font is scaled from the label's own size and made bold only above 1.2. The total at 1.15
  // stays plain, while payable and change at 1.6 are bold.
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setProperty("role", "figure");
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * scale);
  f.setBold(scale > 1.2);
  l->setFont(f);
  return l;
}

}  // namespace

SalePage::SalePage(AppContext& app, QWidget* parent)
    : StationPage(tab::kSale, QStringLiteral("零售收银"), parent),
      app_(app),
      screen_(std::make_unique<SaleScreen>(app.retail(), app.prompts(), app.clock())),
      held_(app.stationFolder() + "/temp"),
      backup_(std::make_unique<RetailBackup>(app.retail().path())) {
  // The default opener succeeds only when ensureRetailDatabase reports RetailOpening::Open;
  // setDatabaseOpener can replace it.
  openDatabase_ = [this] {
    return ensureRetailDatabase(app_.retail(), app_.prompts(), app_.clock().now()) ==
           RetailOpening::Open;
  };
  printers_ = [](const PrintSettings& s) { return makeReceiptPrinter(s); };
  // The key clock starts here, so every key time handed to EntryKeys and ScanDetector is
  // milliseconds since the page was built.
  keyClock_.start();
  // The screen is opened before build(), which hands screen_->grid() to the GridView, and before
  // render(), which reads every figure from it.
  screen_->open();
  build();
  render();
}

// Waits on the backup before the members, backup_ among them, are destroyed.
SalePage::~SalePage() { backup_->wait(); }

void SalePage::build() {
  QVBoxLayout* body = pageparts::pageLayout(this, QStringLiteral("零售收银"), QString());

  // The receipt number, the clock and the retail menu.
  auto* top = new QHBoxLayout;
  top->addWidget(fieldCaption(QStringLiteral("单据编号："), this));
  receiptNumber_ = new QLabel(this);
  receiptNumber_->setObjectName(QStringLiteral("标签_单据编号"));
  top->addWidget(receiptNumber_);
  top->addSpacing(18);
  top->addWidget(fieldCaption(QStringLiteral("销售时间："), this));
  clock_ = new QLabel(this);
  clock_->setObjectName(QStringLiteral("标签_销售时间"));
  top->addWidget(clock_);
  top->addStretch();
  menu_ = new QMenu(QStringLiteral("零售基础资料"), this);
  menu_->setObjectName(QStringLiteral("零售基础资料"));
  // Each menu item's object name is its text. slot is any callable, connected to the action's
  // triggered signal.
  auto item = [this](const QString& text, auto slot) {
    QAction* a = menu_->addAction(text);
    a->setObjectName(text);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  item(QStringLiteral("销售记录"), [this] { openSalesRecord(); });
  item(QStringLiteral("商品资料"), [this] { emit goodsListRequested(); });
  item(QStringLiteral("供应商资料"), [this] { emit suppliersListRequested(); });
  item(QStringLiteral("销售统计"), [this] { openStatistics(); });
  item(QStringLiteral("打印设置"), [this] { openPrintSettings(); });
  menu_->addSeparator();
  item(QStringLiteral("恢复数据库备份"), [this] { restoreBackup(); });
  auto* menuButton = new QToolButton(this);
  menuButton->setObjectName(QStringLiteral("零售基础资料按钮"));
  menuButton->setText(QStringLiteral("零售基础资料"));
  menuButton->setMenu(menu_);
  menuButton->setPopupMode(QToolButton::InstantPopup);
  // The menu button, the grid and the action buttons take no focus, so clicking them leaves the
  // focus in the entry or payment box.
  menuButton->setFocusPolicy(Qt::NoFocus);
  top->addWidget(menuButton);
  body->addLayout(top);

  // The entry box.
  auto* entryRow = new QHBoxLayout;
  entryRow->addWidget(fieldCaption(qs(SaleScreen::kEntryCaption), this));
  entry_ = new QLineEdit(this);
  entry_->setObjectName(QStringLiteral("编辑框_录入款"));
  entry_->setPlaceholderText(QStringLiteral("扫码或输入条形码、拼音码、品名，回车"));
  entryRow->addWidget(entry_, 1);
  auto* hint = new QLabel(
      qs(SaleScreen::kEntryHint) + QStringLiteral("  金额/：按金额算数量  数量*：再扫码"), this);
  hint->setProperty("role", "note");
  entryRow->addWidget(hint);
  body->addLayout(entryRow);

  // The grid and, beside it, the figures of the sale.
  auto* middle = new QHBoxLayout;
  grid_ = new GridView(screen_->grid(), QStringLiteral("高级表格_零售"),
                       QStringLiteral("扫码或输入商品开始一笔销售"), this);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setFocusPolicy(Qt::NoFocus);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->verticalHeader()->hide();
  // One width per grid column. The loop reads kColumns entries, so this array must hold at least
  // that many.
  const int widths[] = {36, 118, 72, 52, 36, 44, 52, 60};
  for (int c = 0; c < SaleScreen::kColumns; ++c) grid_->setColumnWidth(c, widths[c]);
  // A right click anywhere on the grid pops up the same retail menu as the button, placed at the
  // click mapped to screen coordinates.
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); });
  middle->addWidget(grid_, 1);

  QVBoxLayout* side = nullptr;
  QFrame* panel = pageparts::panel(this, &side);
  panel->setFixedWidth(230);
  auto* figures = new QGridLayout;
  figures->setHorizontalSpacing(6);
  figures->setVerticalSpacing(6);
  int row = 0;
  // row is captured by reference and advanced after each call, so each figure fills the next grid
  // row. The caption is returned so the discount's can be named and hidden.
  auto addFigure = [&](const QString& text, QWidget* value, QWidget* unit = nullptr) {
    QLabel* c = fieldCaption(text, panel);
    figures->addWidget(c, row, 0);
    figures->addWidget(value, row, 1);
    if (unit) figures->addWidget(unit, row, 2);
    ++row;
    return c;
  };
  kinds_ = figure(QStringLiteral("标签_商品种类"), panel, 1.0);
  addFigure(QStringLiteral("商品种类："), kinds_);
  quantity_ = figure(QStringLiteral("标签_商品数量"), panel, 1.0);
  addFigure(QStringLiteral("商品数量："), quantity_);
  total_ = figure(QStringLiteral("标签_总金额"), panel, 1.15);
  addFigure(QStringLiteral("总金额："), total_, fieldCaption(QStringLiteral("元"), panel));
  discount_ = new QLineEdit(panel);
  discount_->setObjectName(QStringLiteral("编辑框_优惠"));
  discount_->setAlignment(Qt::AlignRight);
  discountUnit_ = fieldCaption(QStringLiteral("元"), panel);
  // The discount's caption, box and unit are kept as members so render can show or hide all three
  // together.
  discountCaption_ = addFigure(QStringLiteral("优  惠：\n(F3)"), discount_, discountUnit_);
  discountCaption_->setObjectName(QStringLiteral("标签_优惠"));
  payable_ = figure(QStringLiteral("标签_需付款"), panel, 1.6);
  addFigure(QStringLiteral("需付款："), payable_, fieldCaption(QStringLiteral("元"), panel));
  payment_ = new QLineEdit(panel);
  payment_->setObjectName(QStringLiteral("编辑框_付款"));
  payment_->setAlignment(Qt::AlignRight);
  QFont big = payment_->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  payment_->setFont(big);
  addFigure(QStringLiteral("付  款：\n(F6)"), payment_, fieldCaption(QStringLiteral("元"), panel));
  change_ = figure(QStringLiteral("标签_找零"), panel, 1.6);
  addFigure(QStringLiteral("找  零："), change_, fieldCaption(QStringLiteral("元"), panel));
  figures->setColumnStretch(1, 1);
  side->addLayout(figures);
  side->addWidget(fieldCaption(QStringLiteral("备注(F9)"), panel));
  remark_ = new QLineEdit(panel);
  remark_->setObjectName(QStringLiteral("编辑框_备注"));
  side->addWidget(remark_);
  side->addStretch();
  middle->addWidget(panel);
  body->addLayout(middle, 1);

  // The buttons.
  auto* buttons = new QHBoxLayout;
  auto* keys = new QLabel(QStringLiteral("F3 优惠  F6 付款  F9 备注  F11 录入框"), this);
  keys->setProperty("role", "note");
  buttons->addWidget(keys);
  buttons->addStretch();
  QPushButton* reprint = pageparts::namedButton(QStringLiteral("补打小票（F2）"), this);
  QPushButton* cancel = pageparts::namedButton(QStringLiteral("整单取消（F7）"), this);
  QPushButton* hold = pageparts::namedButton(QStringLiteral("挂单（F4）"), this);
  QPushButton* recall = pageparts::namedButton(QStringLiteral("提单（F5）"), this);
  QPushButton* post = pageparts::namedButton(QStringLiteral("过账(F8)"), this);
  post->setProperty("role", "primary");
  for (QPushButton* b : {reprint, cancel, hold, recall, post}) {
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  body->addLayout(buttons);

  // F2 and F7 belong to this page alone (the main window's function keys
  // serve the bottle ledger too): they act while the focus is on the page.
  for (const auto& [key, action] :
       {std::pair<Qt::Key, void (SalePage::*)()>{Qt::Key_F2, &SalePage::reprintLast},
        {Qt::Key_F7, &SalePage::cancelSale}}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  }
  connect(reprint, &QPushButton::clicked, this, [this] { reprintLast(); });
  connect(cancel, &QPushButton::clicked, this, [this] { cancelSale(); });
  connect(hold, &QPushButton::clicked, this, [this] { holdSale(); });
  connect(recall, &QPushButton::clicked, this, [this] { openHeldSales(); });
  connect(post, &QPushButton::clicked, this, [this] { postSale(); });

  // The filters let entryKey and paymentKey see keys before the boxes apply them, and let focus
  // changes on both boxes be noticed.
  entry_->installEventFilter(this);
  payment_->installEventFilter(this);
  connect(entry_, &QLineEdit::textEdited, this, &SalePage::entryEdited);
  // Each edit goes to the screen and render refreshes the derived figures. textEdited does not
  // fire for setText, so render's showText calls do not loop back here.
  connect(discount_, &QLineEdit::textEdited, this, [this](const QString& t) {
    screen_->setDiscountText(t.toStdString());
    render();
  });
  connect(payment_, &QLineEdit::textEdited, this, [this](const QString& t) {
    screen_->setPaymentText(t.toStdString());
    render();
  });
  // Enter in the payment box reaches this only when paymentKey let it through, that is, when it
  // was not a scan; the focus then returns to the entry box.
  connect(payment_, &QLineEdit::returnPressed, this, [this] { focusEntry(); });
  connect(remark_, &QLineEdit::textEdited, this,
          [this](const QString& t) { screen_->setRemark(t.toStdString()); });

  // The quantity keys change the sale: they are judged between the
  // cashier's actions, never inside one (a prompt, a lookup).
  static const char kSettleKey = 0;
  quiet_ = new QTimer(this);
  quiet_->setSingleShot(true);
  // Single-shot and restarted by each edit, so it fires 60 ms after the last edit in the entry
  // box.
  quiet_->setInterval(kQuietMs);
  connect(quiet_, &QTimer::timeout, this, [this] {
    ActionGate::whenIdle(
        this, [this] { settleEntry(); }, &kSettleKey);
  });
  // The clock only paints; a copy that failed on its worker is told between
  // actions, so its balloon never covers one an action shows.
  static const char kBackupKey = 0;
  tick_ = new QTimer(this);
  // Once a second the screen's clock advances and only the clock label is repainted, not the whole
  // page.
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, [this] {
    screen_->tick();
    clock_->setText(qs(screen_->clockText()));
    ActionGate::whenIdle(
        this, [this] { reportBackupFailure(); }, &kBackupKey);
  });
}

void SalePage::reportBackupFailure() {
  // An empty string means nothing to report; only a nonempty failure shows a balloon.
  const std::string failure = backup_->takeFailure();
  if (!failure.empty()) app_.prompts().balloon("<font>零售数据库备份失败：" + failure + "</font>");
}

void SalePage::render() {
  // Every label and box is rewritten from the screen, so render can follow any change. The boxes
  // go through showText.
  receiptNumber_->setText(qs(screen_->receiptNumber()));
  clock_->setText(qs(screen_->clockText()));
  showText(entry_, screen_->entry());
  kinds_->setText(qs(screen_->kinds()));
  quantity_->setText(qs(screen_->quantityTotal()));
  total_->setText(qs(screen_->total()));
  showText(discount_, screen_->discountText());
  // The three discount widgets follow discountVisible together.
  for (QWidget* w : {static_cast<QWidget*>(discountCaption_), static_cast<QWidget*>(discount_),
                     static_cast<QWidget*>(discountUnit_)})
    w->setVisible(screen_->discountVisible());
  payable_->setText(qs(screen_->payable()));
  showText(payment_, screen_->paymentText());
  change_->setText(qs(screen_->change()));
  showText(remark_, screen_->remark());
  const int row = screen_->grid().currentRow();
  // Scrolling happens only for a current row of 1 or more, bringing that line into view.
  if (row >= 1) grid_->scrollTo(grid_->gridModel()->indexOfCell(row, 0));
}

// The opener is tried only while the database is closed. When it fails, each caller that needs the
// database returns early.
bool SalePage::ensureOpen() { return app_.retail().isOpen() || openDatabase_(); }

ReceiptLayout SalePage::layout() const {
  // The receipt layout comes from printSettings_, which is read when the tab opens and again after
  // the print settings window closes.
  return {printSettings_.title1, printSettings_.title2, printSettings_.title3,
          printSettings_.title4, printSettings_.width};
}

// ---- the tab -----------------------------------------------------------------

void SalePage::pageShown() { openRetailTab(); }

// Returns false without touching the screen when the database cannot be opened. A new sale is
// started only when none is on the screen, so one in progress survives a change of tabs.
bool SalePage::openRetailTab() {
  if (!ensureOpen()) return false;
  printSettings_ = readPrintSettings(app_.settings());
  if (!screen_->hasSale()) screen_->open();
  screen_->tick();
  opened_ = true;
  tick_->start();
  render();
  // The main window is disabled while it changes pages: the focus is set
  // once it takes input again.
  QTimer::singleShot(0, this, [this] { focusEntry(); });
  return true;
}

void SalePage::functionKey(int virtualKey) {
  // Quantity keys typed just before a function key count first.
  settleEntry();
  switch (virtualKey) {
    case kF3:
      toggleDiscount();
      break;
    case kF4:
      holdSale();
      break;
    case kF5:
      openHeldSales();
      break;
    case kF6:
      // F6 and F9 use ShortcutFocusReason. For the payment box, that reason has eventFilter empty
      // it for a fresh amount.
      payment_->setFocus(Qt::ShortcutFocusReason);
      break;
    case kF8:
      postSale();
      break;
    case kF9:
      remark_->setFocus(Qt::ShortcutFocusReason);
      break;
    case kF11:
      entry_->setFocus(Qt::ShortcutFocusReason);
      app_.prompts().balloon(SaleScreen::kScannerTip);
      break;
    default:
      break;
  }
}

void SalePage::focusEntry() { entry_->setFocus(Qt::OtherFocusReason); }

void SalePage::toggleDiscount() {
  // toggleDiscount returns the new visibility. When shown, the discount box takes the focus with
  // its text selected, so typing replaces it. When hidden, the focus goes back to the entry box.
  const bool visible = screen_->toggleDiscount();
  render();
  if (visible) {
    discount_->setFocus(Qt::ShortcutFocusReason);
    discount_->selectAll();
  } else {
    focusEntry();
  }
}

// ---- the entry box -------------------------------------------------------------

bool SalePage::eventFilter(QObject* watched, QEvent* event) {
  // For key presses on the two boxes, the return value of entryKey or paymentKey decides whether
  // the key is swallowed. Every other event goes on to StationPage.
  if (watched == entry_) {
    if (event->type() == QEvent::KeyPress) return entryKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusIn) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      // The scanner tip shows only when the cashier enters the box by mouse or Tab. focusEntry
      // uses OtherFocusReason, and F11 shows the tip itself, so neither shows it twice.
      if (why == Qt::MouseFocusReason || why == Qt::TabFocusReason || why == Qt::BacktabFocusReason)
        app_.prompts().balloon(SaleScreen::kScannerTip);
    }
  } else if (watched == payment_) {
    if (event->type() == QEvent::KeyPress) return paymentKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusIn) {
      // Any focus-in on the payment box restarts scan detection.
      paymentKeys_.reset();
      // The box is emptied for the amount when the cashier enters it (F6,
      // Tab, a click); the focus coming back from a closed menu, dialog or
      // other window leaves the amount typed there.
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      if (why == Qt::MouseFocusReason || why == Qt::TabFocusReason ||
          why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason) {
        screen_->paymentFocused();
        render();
      }
    }
  }
  return StationPage::eventFilter(watched, event);
}

bool SalePage::entryKey(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // The quiet timer is stopped so a settle does not run later for keys this Enter already
      // judges.
      quiet_->stop();
      // A scan's keys are never quantity keys; a person's keys before the
      // Enter (or before the scan) count first.
      if (entryKeys_.pending()) {
        bool scan = false;
        const EntryKeys::Judge keys = entryKeys_.enter(keyClock_.elapsed(), &scan);
        screen_->entryTyped(keys.texts, keys.last);
      }
      // The lookup uses the entry text as the screen holds it after the pending keys were judged.
      lookUp(screen_->entry());
      return true;
    }
    case Qt::Key_Up:
      // As with the function keys, pending keys are judged before the cursor moves or a line is
      // deleted.
      settleEntry();
      screen_->moveCursor(-1);
      render();
      return true;
    case Qt::Key_Down:
      settleEntry();
      screen_->moveCursor(+1);
      render();
      return true;
    case Qt::Key_Delete:
      settleEntry();
      // A render follows only when deleteCurrentLine reports a deletion.
      if (screen_->deleteCurrentLine()) render();
      return true;
    default:
      // The edit this key makes (if any) is told with the key's text.
      keyText_ = isCharacterKey(key) ? key->text().toStdString() : std::string();
      // The text and the auto-repeat flag are read and cleared by entryEdited. Returning false
      // lets the box apply the key itself.
      keyRepeat_ = key->isAutoRepeat();
      return false;
  }
}

void SalePage::entryEdited(const QString& text) {
  screen_->setEntry(text.toStdString());
  // std::exchange reads and clears the stored key. An edit that came from no key, or from a
  // non-character key such as Ctrl+V, therefore arrives with empty text and no repeat.
  const std::string keyText = std::exchange(keyText_, std::string());
  const bool repeat = std::exchange(keyRepeat_, false);
  if (text.isEmpty()) {
    // Emptied by hand: what was typed is taken back.
    entryKeys_.reset();
    quiet_->stop();
    return;
  }
  // Each nonempty edit is recorded with its time and the key's text, and restarts the quiet timer.
  entryKeys_.edited(keyClock_.elapsed(), text.toStdString(), keyText, repeat);
  quiet_->start();
}

bool SalePage::settleEntry() {
  quiet_->stop();
  // With nothing pending it returns false and skips the render.
  if (!entryKeys_.pending()) return false;
  const EntryKeys::Judge keys = entryKeys_.settle();
  const bool acted = screen_->entryTyped(keys.texts, keys.last);
  render();
  return acted;
}

void SalePage::lookUp(const std::string& code) {
  if (!ensureOpen()) return;
  // An exact hit adds the goods at once. The payment text is selected so a new amount can replace
  // it.
  if (screen_->enterPressed(code) == SaleScreen::Lookup::Added) {
    render();
    payment_->selectAll();
    focusEntry();
    return;
  }
  // Otherwise the goods picker opens with the screen's search text. It can find nothing, return a
  // picked row, or close without a pick; in that last case only the render and refocus follow.
  const BaseDataPick pick =
      BaseDataWindow::pick(app_, this, BaseDataKind::Goods, "零售", screen_->searchText());
  if (pick.nothingFound) {
    screen_->pickerFoundNothing();
  } else if (pick.picked) {
    screen_->addPicked(pick.row);
    payment_->selectAll();
  }
  render();
  focusEntry();
}

bool SalePage::paymentKey(QKeyEvent* key) {
  const long long now = keyClock_.elapsed();
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (paymentKeys_.isScan(now)) {
      // A code scanned into the payment box: the payment goes back to what
      // it was and the code is looked up like any scan.
      const std::string before = paymentKeys_.textBeforeBurst();
      const std::string text = payment_->text().toStdString();
      // Only the part typed after the burst began is the code. With "20" in the box before a scan
      // of "6901", the box holds "206901" and the code is "6901". When the text no longer starts
      // with the earlier text, the whole text is taken.
      const std::string code = text.rfind(before, 0) == 0 ? text.substr(before.size()) : text;
      paymentKeys_.reset();
      // The payment is restored on the screen before the lookup, so the scanned digits never stand
      // as the amount paid.
      screen_->setPaymentText(before);
      render();
      focusEntry();
      lookUp(code);
      return true;
    }
    // A typed Enter resets the detector and is let through, so returnPressed moves the focus to
    // the entry box.
    paymentKeys_.reset();
    return false;
  }
  // Each printable key is recorded with its time and the box's text as it was before this key
  // applies, since the filter runs first.
  if (isCharacterKey(key)) paymentKeys_.key(now, payment_->text().toStdString());
  return false;
}

// ---- posting, holding ------------------------------------------------------

bool SalePage::postSale() {
  // A quantity key typed just before F8 counts.
  settleEntry();
  if (!ensureOpen()) return false;
  // An empty result means the screen did not post. The page is rendered and refocused either way.
  const std::optional<SaleScreen::Posted> posted = screen_->postSale(layout());
  render();
  focusEntry();
  if (!posted) return false;
  // The sale is stored at this point: the backup is told of the posting, and then the receipt
  // prints.
  backup_->afterPosting(app_.clock().now());
  std::unique_ptr<ReceiptPrinter> printer = printers_(printSettings_);
  printAfterPosting(printSettings_, *printer, posted->receiptText, app_.prompts());
  // The focus is set again after printing, which goes through the prompts.
  focusEntry();
  return true;
}

void SalePage::cancelSale() {
  settleEntry();
  if (screen_->cancelSale()) render();
  focusEntry();
}

void SalePage::reprintLast() {
  settleEntry();
  // Both the duty check and ensureOpen must pass. The entry box gets the focus back whatever the
  // outcome.
  if (checkDuty(app_.prompts(), app_.session().role, Duty::ReprintReceipt) && ensureOpen()) {
    SalesRecord record(app_.retail(), app_.prompts());
    const std::optional<std::string> last = record.lastNumber();
    if (!last) {
      app_.prompts().balloon(kNothingToReprint);
    } else if (const auto text = record.reprintText(*last, layout(), app_.clock().now())) {
      std::unique_ptr<ReceiptPrinter> printer = printers_(printSettings_);
      printWithRetry(*printer, *text, app_.prompts());
    }
  }
  focusEntry();
}

bool SalePage::holdSale() {
  settleEntry();
  // held_ does the holding through the prompts. The page renders and refocuses either way and
  // passes on its answer.
  const bool held = held_.hold(*screen_, app_.prompts(), app_.clock().now());
  render();
  focusEntry();
  return held;
}

void SalePage::openHeldSales() {
  // The screen is rendered only when open returns true.
  if (HeldSalesWindow::open(held_, *screen_, app_.prompts(), this)) render();
  focusEntry();
}

void SalePage::openPrintSettings() {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::ChangePrintSettings)) return;
  PrintSettingsWindow window(app_.settings(), app_.prompts(), printers_, this);
  window.exec();
  // Settings are reread after the window closes, whether it was accepted or not, so later receipts
  // use whatever was saved.
  printSettings_ = readPrintSettings(app_.settings());
  focusEntry();
}

void SalePage::openSalesRecord() {
  if (!ensureOpen()) return;
  SalesRecordWindow window(app_, printers_, this);
  window.exec();
  focusEntry();
}

void SalePage::openStatistics() {
  SalesStatisticsWindow::open(app_, printers_, this);
  focusEntry();
}

void SalePage::restoreBackup() {
  // This right is tested with mayDo, and the warning is shown here instead of through checkDuty.
  if (!mayDo(app_.session().role, Duty::RestoreRetailBackup)) {
    app_.prompts().message(kNoRightMessage, "警告", Prompts::Icon::Warning);
    return;
  }
  if (!ensureOpen()) return;
  const std::vector<RetailBackup::Copy> copies = backup_->list();
  if (copies.empty()) {
    app_.prompts().message("还没有零售数据库的备份。");
    return;
  }
  BackupWindow window(copies, this);
  // Nothing is restored unless the dialog is accepted with a copy chosen.
  if (window.exec() != QDialog::Accepted || !window.chosen()) return;
  backup_->restore(app_.retail(), *window.chosen(), app_.prompts(), app_.clock().now());
  focusEntry();
}

bool SalePage::mayEndProgram() {
  settleEntry();
  if (!screen_->hasSale()) return true;
  // A sale still on the screen is kept as a held sale for the next start
  // (and off the screen, so it can never be posted and recalled both).
  std::string error;
  // On success the screen is cleared and true lets the program end. On failure the message joins
  // kCannotHold with the error, and false keeps the program running.
  if (held_.write(screen_->snapshot(), app_.clock().now(), &error)) {
    screen_->clearAfterHolding();
    render();
    return true;
  }
  app_.prompts().message(std::string(kCannotHold) + "\r\n" + error, "无法退出",
                         Prompts::Icon::Warning);
  focusEntry();
  return false;
}

void SalePage::programEnding() {
  // ending_ makes any later call return at once.
  if (ending_) return;
  ending_ = true;
  // Both timers stop first, so no tick or settle task fires while the page shuts down.
  tick_->stop();
  quiet_->stop();
  const LocalDateTime now = app_.clock().now();
  if (screen_->hasSale()) {
    // Only when the program ends without asking the pages first.
    std::string error;
    // Failures at this point go to stderr, not to a prompt.
    if (!held_.write(screen_->snapshot(), now, &error))
      std::fprintf(stderr, "milkstation: the sale on the screen could not be held: %s\n",
                   error.c_str());
  }
  if (app_.retail().isOpen()) {
    std::string error;
    if (!backup_->atExit(now, &error))
      std::fprintf(stderr, "milkstation: the retail database was not copied: %s\n", error.c_str());
  } else {
    // With the database closed no copy is asked for; the page still waits on the backup.
    backup_->wait();
  }
}
