/*
 * Builds the tools page: three named menus, a toolbar of four tool buttons (three pop up a menu,
 * one asks for the retail page), a QR panel with two check boxes, and a row of staff batch
 * buttons. Menu items are found again by their exact text through action(), so every getter and
 * the page wiring depend on the texts given here. Items that show a page emit showTabRequested.
 * "初始化设置" checks the duty, asks for confirmation, resets, and then emits programEndRequested.
 */
#include "shell/ui/tools_page.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "station/roles.h"
#include "station/session.h"
#include "station/settings.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/theme.h"

namespace {

// Menus and their items get their visible text as object name as well.
QMenu* namedMenu(const QString& name, QWidget* parent) {
  auto* menu = new QMenu(name, parent);
  menu->setObjectName(name);
  return menu;
}

QAction* addItem(QMenu* menu, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(text);
  return action;
}

}  // namespace

ToolsPage::ToolsPage(Settings& settings, RecordFile& records, Prompts& prompts,
                     const Session& session, QWidget* parent)
    : StationPage(tab::kTools, QStringLiteral("设置"), parent),
      settings_(settings),
      records_(records),
      session_(session),
      prompts_(prompts) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("设置"),
      QStringLiteral("企业信息、基础资料、商城、零售收银和仓库管理都从这里进入。"));

  menuOne_ = namedMenu(QStringLiteral("菜单一"), this);
  // action() looks items up by these texts, so renaming one here breaks its getter unless the
  // getter's text changes too.
  for (const char* item : {"企业信息", "商品录入", "员工录入", "订单录入"})
    addItem(menuOne_, QString::fromUtf8(item));
  menuOne_->addSeparator();
  addItem(menuOne_, QStringLiteral("初始化设置"));

  menuTwo_ = namedMenu(QStringLiteral("菜单二"), this);
  for (const char* item : {"开通商城", "产品录入", "员工注册", "商铺员工ID"})
    addItem(menuTwo_, QString::fromUtf8(item));
  // Shown by the start-up only to the account holder of a station that has
  // never signed in to the mall.
  openMallAction()->setVisible(false);

  warehouseMenu_ = namedMenu(QStringLiteral("仓库管理"), this);
  addItem(warehouseMenu_, QStringLiteral("库存管理"));
  addItem(warehouseMenu_, QStringLiteral("瓶箱管理"));

  struct ButtonSpec {
    const char* text;
    const char* glyph;
    theme::Colour colour;
    QMenu* menu;
    const char* tip;
  };
  // Four entries, matching buttons_ and the loop bound. The third has no menu and is wired to the
  // sale page below through index 2.
  const ButtonSpec specs[4] = {
      {"基础设置", "基", theme::Colour::TileBasics, menuOne_, "企业信息、商品与员工录入、订单录入"},
      {"商城设置", "商", theme::Colour::TileMall, menuTwo_, "开通商城、产品录入、员工注册"},
      {"零售收银", "售", theme::Colour::TileSale, nullptr, "打开零售收银页"},
      {"仓库管理", "仓", theme::Colour::TileStore, warehouseMenu_, "库存管理、瓶箱管理"},
  };
  auto* toolbar = new QFrame(this);
  toolbar->setProperty("role", "panel");
  auto* toolbarLayout = new QHBoxLayout(toolbar);
  toolbarLayout->setContentsMargins(12, 10, 12, 10);
  toolbarLayout->setSpacing(12);
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(toolbar);
    // Object names run toolButton1 to toolButton4, the same 1-based numbering that toolButton(n)
    // takes.
    button->setObjectName(QStringLiteral("toolButton%1").arg(i + 1));
    button->setText(QString::fromUtf8(specs[i].text));
    button->setIcon(theme::letterIcon(QString::fromUtf8(specs[i].glyph), specs[i].colour));
    button->setIconSize(QSize(40, 40));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setToolTip(QString::fromUtf8(specs[i].tip));
    button->setAutoRaise(true);
    button->setMinimumSize(96, 76);
    button->setCursor(Qt::PointingHandCursor);
    if (specs[i].menu) {
      button->setMenu(specs[i].menu);
      // InstantPopup opens the menu at once on a press, with no separate arrow part.
      button->setPopupMode(QToolButton::InstantPopup);
      // The button never hears the mouse leave while its menu is open: once
      // the menu closes away from it, it must not stay lit.
      connect(specs[i].menu, &QMenu::aboutToHide, button, [button] {
        // Queued, so the check runs after aboutToHide's handling has returned. If the cursor is
        // back over the button, it is left lit and normal hover handling applies.
        QMetaObject::invokeMethod(
            button,
            [button] {
              if (button->rect().contains(button->mapFromGlobal(QCursor::pos()))) return;
              button->setAttribute(Qt::WA_UnderMouse, false);
              button->setDown(false);
              button->update();
            },
            Qt::QueuedConnection);
      });
    }
    buttons_[i] = button;
    toolbarLayout->addWidget(button);
  }
  toolbarLayout->addStretch();
  body->addWidget(toolbar);

  // The QR code of the staff's mobile site and the two check boxes.
  QVBoxLayout* qrLayout = nullptr;
  QFrame* qrPanel = pageparts::panel(this, &qrLayout, QStringLiteral("配送员扫码录入订单"));
  qrPicture_ = new QLabel(qrPanel);
  qrPicture_->setObjectName(QStringLiteral("图片框10"));
  qrPicture_->setFixedSize(172, 172);
  qrPicture_->setAlignment(Qt::AlignCenter);
  qrPicture_->setProperty("role", "picture");
  qrPicture_->setText(QStringLiteral("二维码加载中…"));

  auto* hint = new QLabel(QStringLiteral("如果您看不到二维码→\n请请勾选这里\n←"), qrPanel);
  hint->setObjectName("qrHint");
  hint->setProperty("role", "note");
  qrInBrowserBox_ = new QCheckBox(qrPanel);
  qrInBrowserBox_->setObjectName(QStringLiteral("选择框5"));
  qrInBrowserBox_->setToolTip(QStringLiteral("勾选后，显示二维码时也在浏览器中打开它"));
  webRelayBox_ = new QCheckBox(QStringLiteral("读取数据网页中转"), qrPanel);
  webRelayBox_->setObjectName(QStringLiteral("选择框4"));
  auto* explain = new QLabel(qrPanel);
  explain->setProperty("role", "note");
  explain->setWordWrap(true);
  qrExplain_ = explain;
  // pageparts::panel hands back no title label, so the caption is found among the panel's direct
  // children by its role. If none matches, qrCaption_ stays null.
  for (QLabel* label : qrPanel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->property("role").toString() == QStringLiteral("panelTitle")) qrCaption_ = label;
  // Must come after qrExplain_ is assigned, since showQrPurpose writes to it without a null check.
  showQrPurpose(QrPurpose::OrderEntry);

  auto* hintRow = new QHBoxLayout;
  hintRow->setSpacing(6);
  hintRow->addWidget(hint);
  hintRow->addWidget(qrInBrowserBox_, 0, Qt::AlignVCenter);
  hintRow->addStretch();
  auto* side = new QVBoxLayout;
  side->setSpacing(12);
  side->addWidget(explain);
  side->addLayout(hintRow);
  side->addWidget(webRelayBox_);
  side->addStretch();
  auto* qrRow = new QHBoxLayout;
  qrRow->setSpacing(22);
  qrRow->addWidget(qrPicture_, 0, Qt::AlignTop);
  qrRow->addLayout(side, 1);
  qrLayout->addLayout(qrRow);
  body->addWidget(qrPanel);

  // The staff batch tools of the main window.
  auto* batchRow = new QHBoxLayout;
  auto* batchCaption = new QLabel(QStringLiteral("员工批量工具："), this);
  renameButton_ = new QPushButton(QStringLiteral("批量改名"), this);
  renameButton_->setObjectName(QStringLiteral("批量改名"));
  modifyButton_ = new QPushButton(QStringLiteral("批量修改"), this);
  modifyButton_->setObjectName(QStringLiteral("批量修改"));
  batchRow->addWidget(batchCaption);
  batchRow->addWidget(renameButton_);
  batchRow->addWidget(modifyButton_);
  batchRow->addStretch();
  body->addLayout(batchRow);
  body->addStretch();

  // Items that show a page.
  const std::pair<QAction*, int> pages[] = {
      {companyAction(), tab::kCompany},        {openMallAction(), tab::kShopApplication},
      {productEntryAction(), tab::kMallGoods}, {stockAction(), tab::kStock},
      {bottlesAction(), tab::kBottles},
  };
  for (const auto& [item, index] : pages)
    connect(item, &QAction::triggered, this, [this, index] { emit showTabRequested(index); });
  // buttons_[2] is "零售收银", the only button without a menu, so only its click carries the sale
  // request.
  connect(buttons_[2], &QToolButton::clicked, this, [this] { emit showTabRequested(tab::kSale); });
  connect(resetAction(), &QAction::triggered, this, &ToolsPage::resetClicked);
  // Connected to clicked rather than toggled, because toggled would also fire from setQrInBrowser.
  connect(qrInBrowserBox_, &QCheckBox::clicked, this,
          [this](bool checked) { settings_.set(setting::kQrInBrowser, checked); });
}

QToolButton* ToolsPage::toolButton(int n) const {
  // n is 1-based. For example, n = 3 returns buttons_[2], the retail button; 0 or 5 give null.
  return n >= 1 && n <= 4 ? buttons_[n - 1] : nullptr;
}

QAction* ToolsPage::action(const QString& text) const {
  // Searches the menus in this order and returns the first match, so a text repeated in a later
  // menu is never reached.
  for (QMenu* menu : {menuOne_, menuTwo_, warehouseMenu_})
    for (QAction* item : menu->actions())
      if (item->text() == text) return item;
  return nullptr;
}

void ToolsPage::setQrPicture(const QByteArray& png) {
  QPixmap picture;
  // Scales to 164 by 164, 8 pixels inside the 172 label, keeping the aspect ratio.
  if (!png.isEmpty() && picture.loadFromData(png)) {
    qrPicture_->setPixmap(picture.scaled(qrPicture_->size() - QSize(8, 8), Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation));
  } else {
    // Clearing the pixmap and then setting the note leaves only the note, even after an earlier
    // code was shown.
    qrPicture_->setPixmap(QPixmap());
    qrPicture_->setText(QStringLiteral("二维码暂不可用"));
  }
}

bool ToolsPage::qrInBrowser() const { return qrInBrowserBox_->isChecked(); }
void ToolsPage::setQrInBrowser(bool on) { qrInBrowserBox_->setChecked(on); }
bool ToolsPage::readThroughWebRelay() const { return webRelayBox_->isChecked(); }

void ToolsPage::resetClicked() {
  // Returns with nothing changed unless checkDuty allows the reset duty for the session's role.
  if (!checkDuty(prompts_, session_.role, Duty::ResetSettings)) return;
  // Deleting the settings and the order record file cannot be undone, so
  // the user confirms first.
  if (!prompts_.okCancel(
          "初始化设置将删除本机的设置文件和订单记录文件，商城登录等设置需要重新填写。\n"
          "确定要初始化吗？",
          "初始化设置", Prompts::Icon::Question))
    return;
  // Reached only after both the duty check and the confirmation have passed.
  resetRunningStation(settings_, records_);
  prompts_.message("初始化设置已完成，请重新运行本系统。");
  // The end is requested after the message, so the user sees it before the program stops.
  emit programEndRequested();
}

void ToolsPage::showQrPurpose(QrPurpose purpose) {
  // Any purpose other than StaffRegistration shows the order-entry texts.
  const bool registration = purpose == QrPurpose::StaffRegistration;
  // qrCaption_ is null when the constructor found no panel title; qrExplain_ is always set there.
  if (qrCaption_) {
    qrCaption_->setText(registration ? QStringLiteral("配送员扫码注册商城员工")
                                     : QStringLiteral("配送员扫码录入订单"));
  }
  qrExplain_->setText(
      registration
          ? QStringLiteral("配送员用手机扫描左侧二维码，注册成为本站商铺的商城员工。")
          : QStringLiteral("配送员用手机扫描左侧二维码，即可打开配送员网站录入和修改订单。"));
}
