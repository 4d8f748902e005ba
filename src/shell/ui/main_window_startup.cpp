#include "shell/ui/main_window_startup.h"

#include <QAction>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include "data/prompts.h"
#include "data/retail_database.h"
#include "mall/mall_actions.h"
#include "mall/mall_startup.h"
#include "mall/ui/mall_goods_page.h"
#include "mall/ui/qr_picture.h"
#include "orders/order_time_window.h"
#include "orders/ui/orders_page.h"
#include "people/staff_batch.h"
#include "products/product_pictures.h"
#include "retail/retail_opening.h"
#include "retail/ui/sale_page.h"
#include "shell/main_startup.h"
#include "shell/sign_in.h"
#include "shell/ui/home_page.h"
#include "shell/ui/main_window.h"
#include "shell/ui/tools_page.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/progress_canvas.h"
#include "station/ui/qt_text.h"
#include "stock/ui/company_page.h"

namespace {

constexpr unsigned long kRed = 255;
constexpr unsigned long kBlue = 16711680;

}  // namespace

MainWindowStartup::MainWindowStartup(AppContext& app, MainWindow& window, MallHooks hooks)
    : QObject(&window), app_(app), window_(window), hooks_(std::move(hooks)) {
  mall_ = std::make_unique<MallStartup>(app_, hooks_);
  actions_ = std::make_unique<MallActions>(app_, hooks_);
  window_.setBeforeExit([this] {
    // A sale on the counter's screen is held and the retail database copied
    // while every page is still there.
    if (auto* sale = window_.pageAs<SalePage>(tab::kSale)) sale->programEnding();
    stop();
  });
}

MainWindowStartup::~MainWindowStartup() { stop(); }

void MainWindowStartup::run() {
  HomePage* home = window_.homePage();
  ToolsPage* tools = window_.toolsPage();
  // 1. The notice.
  home->setNotice(qs(noticeText(app_.account())));
  // 2. The mall cookie and the QR check box.
  tools->setQrInBrowser(mall_->restoreSession());
  // 3. Orders are entered for tomorrow by default.
  if (auto* orders = window_.pageAs<OrdersPage>(tab::kOrders)) {
    orders->setStartDate(app_.clock().now().date().addDays(1));
    // A renewal reads "读取数据网页中转" of the tools page.
    orders->setViaRelay([tools] { return tools->readThroughWebRelay(); });
  }
  // 4. The header of the mall goods grid.
  if (auto* goods = window_.pageAs<MallGoodsPage>(tab::kMallGoods)) goods->setUpGoodsHeader();
  // 5. The mall sign-in window when needed, the shop id, the session test.
  mall_->signInAndTestSession();
  // 6. The record files.
  for (const char* table : {"订单", "停送", "图片"}) {
    if (!app_.records().isOpen(table)) app_.records().openTable(table);
  }
  // 7. The order time-window watcher; it follows the company settings.
  watchOrderWindow();
  workhoursListener_ = app_.workhoursChanged().listen([this] {
    // A changed window applies at once: order entry opens again for the roles
    // that may enter orders when the clock is inside it, and the new watcher
    // closes it when the clock leaves it.
    Session& session = app_.session();
    session.orderEntryAllowed = mayDo(session.role, Duty::EnterOrders) &&
                                OrderTimeWindow(session).isOpenAt(app_.clock().now());
    watchOrderWindow();
    if (auto* orders = window_.pageAs<OrdersPage>(tab::kOrders)) orders->workhoursChanged();
  });
  // 8. The new-order watch or "开通商城", and the menu items that need a shop.
  applyMallMenus();
  // A mall sign-in later in the session takes effect at once.
  mallListener_ = app_.mallSignedIn().listen([this] { applyMallMenus(); });
  // 9. The mascot.
  window_.openMascot();
  // 10. The caches, each on its own thread, with their bars.
  startCacheLoaders();
  // 11. The staff site's QR code on the tools page.
  mall_->showStaffSiteQr(pictureTarget(tools->qrPicture()));
  // 12. The function keys are the window's own shortcuts.
  connectMenus();
  // 13. The home page's picture.
  home->animation()->start();
  // 14. Address and system.
  const PublicAddress address = publicAddress(app_.http(), app_.deployment());
  home->setPublicAddress(qs(address.ip + " " + address.place));
  home->setSystemName(qs(operatingSystemName()));
  // 15. The version the account service named.
  window_.showVersion(qs(app_.serviceVersion()));
}

void MainWindowStartup::watchOrderWindow() {
  if (watcher_) watcher_->stop();
  watcher_ = std::make_unique<OrderTimeWatcher>(app_.session(), app_.clock());
  window_.setOrderWindowText(qs(OrderTimeWindow(app_.session()).statusText()));
  watcher_->start();
}

void MainWindowStartup::progressFromWorker(ProgressCanvas* canvas, unsigned long colour, long done,
                                           long total, const std::string& caption,
                                           int& lastPercent) {
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  if (percent == lastPercent) return;
  lastPercent = percent;
  QPointer<ProgressCanvas> target(canvas);
  QMetaObject::invokeMethod(
      canvas,
      [target, colour, done, total, text = qs(caption)] {
        if (target) drawProgress(*target, total, done, colour, text, true);
      },
      Qt::QueuedConnection);
}

void MainWindowStartup::startCacheLoaders() {
  ProgressCanvas* staffBar = window_.staffCanvas();
  ProgressCanvas* productBar = window_.productCanvas();
  drawProgress(*staffBar, 100, 20, kBlue, QStringLiteral("正在加载员工信息"), true);
  drawProgress(*productBar, 100, 20, kRed, QStringLiteral("正在加载员工信息"), true);
  const std::string account = app_.session().user;

  // A bar is hidden when its loader has filled the cache; a failed load
  // leaves it showing its starting text.
  auto hide = [](ProgressCanvas* bar) {
    QPointer<ProgressCanvas> target(bar);
    QMetaObject::invokeMethod(
        bar,
        [target] {
          if (target) target->hide();
        },
        Qt::QueuedConnection);
  };
  // A station without staff is told so on the bar, which goes once staff
  // have been added or generated.
  staffListener_ = app_.staffChanged().listen([this] {
    if (app_.staffCache().size() != 0) window_.staffCanvas()->hide();
  });
  staffLoader_ = std::thread([this, staffBar, account, hide] {
    int last = -1;
    const CacheLoad load =
        loadStaffCache(app_.relay(), account, app_.staffCache(),
                       [&](long done, long total, const std::string& caption) {
                         if (!stop_) progressFromWorker(staffBar, kRed, done, total, caption, last);
                       });
    if (stop_) return;
    if (load == CacheLoad::Loaded) hide(staffBar);
    if (load == CacheLoad::Empty) {
      QPointer<ProgressCanvas> target(staffBar);
      QMetaObject::invokeMethod(
          staffBar,
          [target] {
            if (target)
              drawProgress(*target, 100, 100, kBlue, QString::fromUtf8(kNoStaffText), true, 2);
          },
          Qt::QueuedConnection);
    }
  });
  productLoader_ = std::thread([this, productBar, account, hide] {
    int last = -1;
    const bool loaded =
        CacheLoad::Loaded ==
        loadProductCache(app_.relay(), account, app_.productCache(),
                         [&](long done, long total, const std::string& caption) {
                           if (!stop_)
                             progressFromWorker(productBar, kRed, done, total, caption, last);
                         });
    if (loaded && !stop_) hide(productBar);
    // The pictures of the products, after the products are known.
    if (loaded && !stop_) {
      prefetchPictures(app_.http(), app_.deployment(), app_.stationFolder(), app_.productCache(),
                       &stop_);
    }
  });
}

bool MainWindowStartup::ensureRetailDatabase() {
  switch (::ensureRetailDatabase(app_.retail(), app_.prompts(), app_.clock().now())) {
    case RetailOpening::Open:
      return true;
    case RetailOpening::EndProgram:
      window_.exitProgram();
      return false;
    case RetailOpening::Failed:
      return false;
  }
  return false;
}

void MainWindowStartup::connectMenus() {
  ToolsPage* tools = window_.toolsPage();
  const PictureTarget toolsPicture = pictureTarget(tools->qrPicture());
  // The base-data window's views: products and staff from the tools page's
  // first menu, goods and suppliers from the retail page.
  connect(tools->goodsEntryAction(), &QAction::triggered, this,
          [this] { BaseDataWindow::open(app_, &window_, BaseDataKind::Products); });
  connect(tools->staffEntryAction(), &QAction::triggered, this,
          [this] { BaseDataWindow::open(app_, &window_, BaseDataKind::Staff); });
  if (auto* sale = window_.pageAs<SalePage>(tab::kSale)) {
    sale->setDatabaseOpener([this] { return ensureRetailDatabase(); });
    connect(sale, &SalePage::goodsListRequested, this, [this] {
      if (ensureRetailDatabase()) BaseDataWindow::open(app_, &window_, BaseDataKind::Goods);
    });
    connect(sale, &SalePage::suppliersListRequested, this, [this] {
      if (ensureRetailDatabase()) BaseDataWindow::open(app_, &window_, BaseDataKind::Suppliers);
    });
  }
  // The staff batch tools ask, check the role and report themselves.
  connect(tools->batchRenameButton(), &QPushButton::clicked, this,
          [this] { batchRenameStaff(app_); });
  connect(tools->batchModifyButton(), &QPushButton::clicked, this,
          [this] { batchModifyStaff(app_); });
  // "设       置" also fills the company page, so that it is ready when
  // "企业信息" shows it.
  connect(&window_, &MainWindow::sideButtonClicked, this, [this](int index) {
    if (index != tab::kTools) return;
    if (auto* company = window_.pageAs<CompanyPage>(tab::kCompany)) company->showSettings();
  });
  connect(tools->orderEntryAction(), &QAction::triggered, this, [this, tools, toolsPicture] {
    tools->showQrPurpose(ToolsPage::QrPurpose::OrderEntry);
    actions_->menuOrderEntry(toolsPicture);
  });
  connect(tools->staffRegisterAction(), &QAction::triggered, this, [this, tools, toolsPicture] {
    tools->showQrPurpose(ToolsPage::QrPurpose::StaffRegistration);
    actions_->menuStaffRegistration(toolsPicture);
  });
  connect(tools->shopStaffIdAction(), &QAction::triggered, this,
          [this] { actions_->showStaffIds(); });
}

void MainWindowStartup::applyMallMenus() {
  ToolsPage* tools = window_.toolsPage();
  if (!tools) return;
  const MallMenuState menus = mall_->decideMenus();
  tools->openMallAction()->setVisible(menus.openShopVisible);
  for (QAction* a :
       {tools->productEntryAction(), tools->staffRegisterAction(), tools->shopStaffIdAction()}) {
    a->setEnabled(menus.shopItemsEnabled);
  }
}

void MainWindowStartup::stop() {
  stop_ = true;
  if (mallListener_) app_.mallSignedIn().forget(mallListener_);
  mallListener_ = 0;
  if (staffListener_) app_.staffChanged().forget(staffListener_);
  staffListener_ = 0;
  if (workhoursListener_) app_.workhoursChanged().forget(workhoursListener_);
  workhoursListener_ = 0;
  if (watcher_) watcher_->stop();
  if (staffLoader_.joinable()) staffLoader_.join();
  if (productLoader_.joinable()) productLoader_.join();
}
