#include "shell/ui/main_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include "orders/ui/mall_statistics_page.h"
#include "orders/ui/orders_page.h"
#include "shell/ui/home_page.h"
#include "shell/ui/mascot_window.h"
#include "shell/ui/tools_page.h"
#include "station/action_gate.h"
#include "station/app_context.h"
#include "station/session.h"
#include "station/settings.h"
#include "station/ui/page_parts.h"
#include "station/ui/progress_canvas.h"
#include "station/ui/station_page.h"
#include "station/window_fit.h"

namespace {

// The side buttons, top to bottom, and the pages they show.
const std::pair<const char*, int> kSideButtons[] = {
    {"首       页", tab::kHome},  {"商城订单", tab::kMallOrders}, {"普通订单", tab::kOrders},
    {"设       置", tab::kTools}, {"关       于", tab::kAbout},
};

}  // namespace

MainWindow::MainWindow(AppContext& app, QWidget* parent)
    : MainWindow(app, createDefaultPages(app), parent) {}

MainWindow::MainWindow(AppContext& app, const StationPages& pages, QWidget* parent)
    : QMainWindow(parent), app_(app) {
  setWindowTitle(QStringLiteral("澜汐电子"));
  setObjectName("mainWindow");

  workspace_ = new QWidget(this);
  workspace_->setObjectName("workspace");
  workspace_->installEventFilter(this);
  setCentralWidget(workspace_);
  sidePanel_ = buildSidePanel(workspace_);

  tabs_ = new QStackedWidget(workspace_);
  tabs_->setObjectName(QStringLiteral("选择夹1"));
  for (int i = 0; i < tab::kPageCount; ++i) {
    StationPage* page = pages[i] ? pages[i] : createPlaceholderPage(i);
    if (page->index() != i) {
      qWarning("page \"%s\" says it is page %d but was given as page %d",
               qPrintable(page->caption()), page->index(), i);
    }
    tabs_->addWidget(page);
    connect(page, &StationPage::showTabRequested, this, &MainWindow::showTab);
  }
  tabs_->setCurrentIndex(tab::kHome);
  // "初始化设置" of the tools page and "退出（&Q）" of the service window end
  // the program as the exit button does, after the action that asked for it:
  // the handler of the menu returns before the windows close.
  auto endAfterAction = [this] { ActionGate::whenIdle(this, [this] { exitProgram(); }); };
  if (ToolsPage* tools = toolsPage()) {
    connect(tools, &ToolsPage::programEndRequested, this, [this, endAfterAction] {
      // The settings were just reset: the window's size is not written back.
      keepSize_ = false;
      endAfterAction();
    });
  }
  if (auto* orders = pageAs<OrdersPage>(tab::kOrders))
    connect(orders, &OrdersPage::programEndRequested, this, endAfterAction);
  slide_ = new QPropertyAnimation(tabs_, "pos", this);
  slide_->setDuration(kSlideMilliseconds);
  slide_->setEasingCurve(QEasingCurve::OutCubic);

  buildStatusLine();
  // "费用结算" of the statistics page puts its line into the status line.
  if (auto* stats = pageAs<MallStatisticsPage>(tab::kMallStatistics))
    connect(stats, &MallStatisticsPage::settled, this, &MainWindow::showSettlement);

  // Function keys reach the retail sale page and the bottle ledger wherever
  // the focus is inside the program, but are not taken from other programs.
  for (const auto& [key, virtualKey] : kFunctionKeys) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcut->setObjectName(QStringLiteral("functionKey%1").arg(virtualKey));
    const int code = virtualKey;
    connect(shortcut, &QShortcut::activated, this, [this, code] { dispatchFunctionKey(code); });
  }

  setMinimumSize(kWidth, kHeight);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize available = screen ? screen->availableGeometry().size() : QSize(kWidth, kHeight);
  resize(
      windowfit::openingSize(minimumSize(), available,
                             windowfit::readSize(app_.settings().get(setting::kMainWindowSize))));
  placeWorkspace();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::buildSidePanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName("sidePanel");
  panel->setAttribute(Qt::WA_StyledBackground);

  // The drop stands still here until the mascot comes to life on this spot.
  auto* logo = new QLabel(panel);
  logo->setObjectName(QStringLiteral("mascotSpot"));
  logo->setFixedSize(MascotWindow::kWidth, MascotWindow::kHeight);
  logo->setAlignment(Qt::AlignCenter);
  logo->setPixmap(QPixmap::fromImage(MascotWindow::picture(1, 0.85)));
  logo_ = logo;
  auto* name = new QLabel(QStringLiteral("澜汐电子"), panel);
  name->setObjectName("brandName");
  auto* note = new QLabel(QStringLiteral("牛奶配送站管理"), panel);
  note->setObjectName("brandNote");
  auto* brandText = new QVBoxLayout;
  brandText->setSpacing(0);
  brandText->addWidget(name);
  brandText->addWidget(note);
  auto* brand = new QHBoxLayout;
  // Narrow margins: the panel's subtitle must show whole beside the mascot.
  brand->setContentsMargins(10, 18, 4, 18);
  brand->setSpacing(6);
  brand->addWidget(logo);
  brand->addLayout(brandText, 1);

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 14);
  layout->setSpacing(2);
  layout->addLayout(brand);

  sideGroup_ = new QButtonGroup(this);
  sideGroup_->setExclusive(true);
  for (const auto& [text, index] : kSideButtons) {
    auto* button = new QPushButton(QString::fromUtf8(text), panel);
    button->setObjectName(QString::fromUtf8(text));
    button->setProperty("side", true);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    sideGroup_->addButton(button, index);
    layout->addWidget(button);
  }
  sideGroup_->button(tab::kHome)->setChecked(true);
  connect(sideGroup_, &QButtonGroup::idClicked, this, [this](int index) {
    showTab(index);
    emit sideButtonClicked(index);
  });
  layout->addStretch();

  version_ = new QLabel(QStringLiteral("Ver："), panel);
  version_->setObjectName(QStringLiteral("透明标签3"));
  version_->setAlignment(Qt::AlignCenter);
  exit_ = new QPushButton(QStringLiteral("退出系统"), panel);
  exit_->setObjectName(QStringLiteral("退出"));
  exit_->setCursor(Qt::PointingHandCursor);
  connect(exit_, &QPushButton::clicked, this, &MainWindow::exitProgram);
  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(20, 0, 20, 0);
  bottom->setSpacing(8);
  bottom->addWidget(version_);
  bottom->addWidget(exit_);
  layout->addLayout(bottom);
  return panel;
}

void MainWindow::buildStatusLine() {
  auto* line = new QStatusBar(this);
  line->setSizeGripEnabled(false);
  orderWindow_ = new QLabel(line);
  orderWindow_->setObjectName(QStringLiteral("透明标签12"));
  // A long line (a settlement over a range of days) wraps rather than run
  // off the window or widen it.
  orderWindow_->setWordWrap(true);
  orderWindow_->setMinimumWidth(1);
  staffCanvas_ = new ProgressCanvas(line);
  staffCanvas_->setObjectName(QStringLiteral("画板2"));
  staffCanvas_->setFixedSize(190, 18);
  productCanvas_ = new ProgressCanvas(line);
  productCanvas_->setObjectName(QStringLiteral("画板1"));
  productCanvas_->setFixedSize(190, 18);
  signedIn_ = new QLabel(line);
  signedIn_->setObjectName(QStringLiteral("signedInLabel"));
  signedIn_->setText(QString::fromStdString(signedInText(app_.session())));
  line->addWidget(orderWindow_, 1);
  line->addPermanentWidget(signedIn_);
  line->addPermanentWidget(staffCanvas_);
  line->addPermanentWidget(productCanvas_);
  setStatusBar(line);
}

std::string MainWindow::signedInText(const Session& session) {
  if (session.user.empty()) return {};
  // Staff signed in by id are named with their id; the account holder with
  // the station account.
  const std::string who = session.staff.id.empty()
                              ? session.user
                              : session.staff.name + "（工号" + session.staff.id + "）";
  if (!session.staff.id.empty() && session.role.empty()) {
    return "当前用户：" + who + "  职务“" + session.staff.post + "”不是员工职务，没有管理权限";
  }
  return "当前用户：" + who + "  " + session.role;
}

void MainWindow::placeWorkspace() {
  const int height = workspace_->height();
  sidePanel_->setGeometry(0, 0, kSidePanelWidth, height);
  const int left = slide_->state() == QAbstractAnimation::Running ? tabs_->x() : kSidePanelWidth;
  tabs_->setGeometry(left, 0, workspace_->width() - kSidePanelWidth, height);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == workspace_ && event->type() == QEvent::Resize) placeWorkspace();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showTab(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  // Disabled while the page changes: a page that loads when shown may let
  // window events run, and a second click must not start another change.
  setEnabled(false);
  if (index != tabs_->currentIndex()) {
    tabs_->setCurrentIndex(index);
    slide_->stop();
    const QPoint outside(width(), tabs_->y());
    tabs_->move(outside);
    slide_->setStartValue(outside);
    slide_->setEndValue(QPoint(kSidePanelWidth, tabs_->y()));
    slide_->start();
    page(index)->pageShown();
  }
  setEnabled(true);
}

int MainWindow::currentTab() const { return tabs_->currentIndex(); }

StationPage* MainWindow::page(int index) const {
  return qobject_cast<StationPage*>(tabs_->widget(index));
}

HomePage* MainWindow::homePage() const { return pageAs<HomePage>(tab::kHome); }
ToolsPage* MainWindow::toolsPage() const { return pageAs<ToolsPage>(tab::kTools); }

QPushButton* MainWindow::sideButton(int index) const {
  return qobject_cast<QPushButton*>(sideGroup_->button(index));
}

void MainWindow::setOrderWindowText(const QString& text) {
  orderWindowText_ = text;
  settlementShown_ = false;
  showStatus(text, false);
}

void MainWindow::showSettlement(const QString& line) {
  if (line.isEmpty()) {
    if (settlementShown_) setOrderWindowText(orderWindowText_);
    return;
  }
  settlementShown_ = true;
  showStatus(line, true);
}

void MainWindow::showStatus(const QString& text, bool alert) {
  orderWindow_->setText(text);
  // The theme colours the line by its tone; a changed property takes
  // effect once the label is polished again.
  orderWindow_->setProperty("tone", alert ? QStringLiteral("alert") : QString());
  orderWindow_->style()->unpolish(orderWindow_);
  orderWindow_->style()->polish(orderWindow_);
}

void MainWindow::showVersion(const QString& version) {
  version_->setText(QStringLiteral("Ver：") + version);
  if (HomePage* home = homePage()) home->setVersion(version);
}

MascotWindow* MainWindow::openMascot() {
  if (!mascot_) {
    mascot_ = new MascotWindow(this, logo_);
    logo_->setPixmap(QPixmap());
  }
  mascot_->placeBesideOwner();
  mascot_->show();
  mascot_->start();
  return mascot_;
}

void MainWindow::dispatchFunctionKey(int virtualKey) {
  const int current = currentTab();
  if (current != tab::kSale && current != tab::kBottles) return;
  if (StationPage* p = page(current)) p->functionKey(virtualKey);
}

void MainWindow::exitProgram() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!ending_) {
    // Nothing is lost by ending: every page keeps or asks about its work
    // first, and one that can't keeps the program open.
    for (int i = 0; i < tabs_->count(); ++i) {
      auto* p = qobject_cast<StationPage*>(tabs_->widget(i));
      if (p && !p->mayEndProgram()) {
        event->ignore();
        return;
      }
    }
    ending_ = true;
    // The next start opens at the size the user left the window at.
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    if (keepSize_ && size.isValid())
      app_.settings().set(setting::kMainWindowSize, windowfit::sizeText(size));
    if (beforeExit_) beforeExit_();
    if (mascot_) {
      mascot_->stop();
      mascot_->close();
    }
    if (signInWindow_) signInWindow_->close();
  }
  event->accept();
  // Closing the main window ends the program even when another window of
  // it is still open.
  QCoreApplication::quit();
}
