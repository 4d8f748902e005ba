// Page 7, "零售收银": the counter's sale screen. It shows a SaleScreen and
// forwards the keys: the entry box "编辑框_录入款" (Enter looks a code up,
// Up/Down move the grid cursor, Delete removes the current line, "+", "-"
// and "/" change quantities, each key counted, once the keys are known not
// to be a scan: retail/entry_keys.h), the boxes of discount, payment and remark, the function keys
// F3 F4 F5 F6 F8 F9 F11 while the page is current, F2 and F7 while the focus
// is on it, the buttons "补打小票（F2）" (the last receipt stored, for the
// roles that may reprint), "整单取消（F7）" (the whole sale, after a yes),
// "挂单（F4）", "提单（F5）", "过账(F8)", and the menu "零售基础资料" (right click on the
// grid or its button): 销售记录, 商品资料, 供应商资料, 销售统计, 打印设置,
// 恢复数据库备份.
//
// Opening the page (OpenRetailTab) opens the retail database; posting
// stores the sale, then prints the receipt as "打印设置" says and starts the
// day's copy of the database. Before the program ends a sale still on the
// screen is held, so it is never lost (one that cannot be held keeps the
// program open); then the day's copy is made again.
#pragma once

#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "retail/entry_keys.h"
#include "retail/held_sales.h"
#include "retail/print_settings.h"
#include "retail/receipt_printer.h"
#include "retail/retail_backup.h"
#include "retail/sale_screen.h"
#include "retail/scan_detector.h"
#include "station/ui/station_page.h"

class AppContext;
class GridView;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

class SalePage : public StationPage {
  Q_OBJECT

 public:
  using PrinterFactory = std::function<std::unique_ptr<ReceiptPrinter>(const PrintSettings&)>;

  // The quiet time after the last key before the quantity keys act (the
  // keys are then known not to be a scan).
  static constexpr int kQuietMs = 60;
  static constexpr const char* kNothingToReprint = "<font>还没有可以补打的小票</font>";
  static constexpr const char* kCannotHold =
      "屏幕上还有一笔没有过账的销售，无法存为暂挂单，程序没有退出。\r\n"
      "请先过账或挂单，或检查 temp 文件夹能否写入后再退出。";

  explicit SalePage(AppContext& app, QWidget* parent = nullptr);
  ~SalePage() override;

  // OpenRetailTab, each time the page comes to the front.
  void pageShown() override;
  void functionKey(int virtualKey) override;

  // How the retail database is opened; the main window's start-up gives the
  // one that ends the program after a damaged file was replaced. The default
  // opens it with the app's prompts.
  void setDatabaseOpener(std::function<bool()> opener) { openDatabase_ = std::move(opener); }
  // How receipts are printed (default: makeReceiptPrinter).
  void setPrinterFactory(PrinterFactory factory) { printers_ = std::move(factory); }
  // Asked before the program ends: a sale on the screen is held; when it
  // cannot be, the cashier is told and the program stays open with the
  // sale on the screen.
  bool mayEndProgram() override;
  // The program ends: the day's copy is made.
  void programEnding();

  SaleScreen& screen() { return *screen_; }
  HeldSales& held() { return held_; }
  RetailBackup& backup() { return *backup_; }
  const PrintSettings& printSettings() const { return printSettings_; }

  // The page's actions (buttons, keys and menu items).
  bool openRetailTab();
  bool postSale();
  bool holdSale();
  void cancelSale();
  void reprintLast();
  void openHeldSales();
  void openPrintSettings();
  void openSalesRecord();
  void openStatistics();
  void restoreBackup();
  void toggleDiscount();
  QMenu* retailMenu() const { return menu_; }

 signals:
  // The retail menu's "商品资料" and "供应商资料" (the base-data window).
  void goodsListRequested();
  void suppliersListRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void render();
  bool ensureOpen();
  void lookUp(const std::string& code);
  void entryEdited(const QString& text);
  // The keys kept in the entry box are judged now (the quiet time passed,
  // or the cashier does something else); true when one acted.
  bool settleEntry();
  void reportBackupFailure();
  void focusEntry();
  bool entryKey(QKeyEvent* key);
  bool paymentKey(QKeyEvent* key);
  ReceiptLayout layout() const;

  AppContext& app_;
  std::unique_ptr<SaleScreen> screen_;
  HeldSales held_;
  std::unique_ptr<RetailBackup> backup_;
  PrintSettings printSettings_;
  std::function<bool()> openDatabase_;
  PrinterFactory printers_;
  EntryKeys entryKeys_;
  ScanDetector paymentKeys_;
  // The key being handled in the entry box, for the edit it makes.
  std::string keyText_;
  bool keyRepeat_ = false;
  QElapsedTimer keyClock_;
  bool opened_ = false;
  bool ending_ = false;

  GridView* grid_ = nullptr;
  QLabel* receiptNumber_ = nullptr;
  QLabel* clock_ = nullptr;
  QLineEdit* entry_ = nullptr;
  QLabel* kinds_ = nullptr;
  QLabel* quantity_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* discountCaption_ = nullptr;
  QLineEdit* discount_ = nullptr;
  QLabel* discountUnit_ = nullptr;
  QLabel* payable_ = nullptr;
  QLineEdit* payment_ = nullptr;
  QLabel* change_ = nullptr;
  QLineEdit* remark_ = nullptr;
  QMenu* menu_ = nullptr;
  QTimer* tick_ = nullptr;
  QTimer* quiet_ = nullptr;
};
