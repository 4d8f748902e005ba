// Page 14, the tools page ("设       置"): four toolbar buttons with their
// menus, the QR picture of the delivery staff's mobile site, and two check
// boxes. Menu items that show a page ask the main window for it; the others
// are exposed for the features that own them.
#pragma once

#include <QByteArray>
#include <QString>

#include "station/ui/station_page.h"

class Prompts;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QMenu;
class QToolButton;
class RecordFile;
class Settings;
struct Session;

class ToolsPage : public StationPage {
  Q_OBJECT

 public:
  ToolsPage(Settings& settings, RecordFile& records, Prompts& prompts, const Session& session,
            QWidget* parent = nullptr);

  // Toolbar buttons 1..4: "菜单一", "菜单二", the retail page, "仓库管理".
  QToolButton* toolButton(int n) const;
  QMenu* menuOne() const { return menuOne_; }
  QMenu* menuTwo() const { return menuTwo_; }
  QMenu* warehouseMenu() const { return warehouseMenu_; }
  // The menu item with exactly this text, or null.
  QAction* action(const QString& text) const;

  // "菜单一"
  QAction* companyAction() const { return action(QStringLiteral("企业信息")); }
  QAction* goodsEntryAction() const { return action(QStringLiteral("商品录入")); }
  QAction* staffEntryAction() const { return action(QStringLiteral("员工录入")); }
  QAction* orderEntryAction() const { return action(QStringLiteral("订单录入")); }
  QAction* resetAction() const { return action(QStringLiteral("初始化设置")); }
  // "菜单二"; "开通商城" is hidden until the start-up shows it.
  QAction* openMallAction() const { return action(QStringLiteral("开通商城")); }
  QAction* productEntryAction() const { return action(QStringLiteral("产品录入")); }
  QAction* staffRegisterAction() const { return action(QStringLiteral("员工注册")); }
  QAction* shopStaffIdAction() const { return action(QStringLiteral("商铺员工ID")); }
  // "仓库管理"
  QAction* stockAction() const { return action(QStringLiteral("库存管理")); }
  QAction* bottlesAction() const { return action(QStringLiteral("瓶箱管理")); }

  // "图片框10": the QR code of the delivery staff's mobile site. Bytes that
  // are no picture leave a short note instead.
  void setQrPicture(const QByteArray& png);
  QLabel* qrPicture() const { return qrPicture_; }
  // What the QR code beside the picture is for: its caption and explanation
  // follow the code shown ("订单录入" or "员工注册").
  enum class QrPurpose { OrderEntry, StaffRegistration };
  void showQrPurpose(QrPurpose purpose);
  QLabel* qrCaption() const { return qrCaption_; }

  // "选择框5": also open every QR code in the web browser. A click writes its
  // state to "jmpz"/"ewm"; setting it from the program writes nothing.
  QCheckBox* qrInBrowserBox() const { return qrInBrowserBox_; }
  bool qrInBrowser() const;
  void setQrInBrowser(bool on);
  // "选择框4" "读取数据网页中转": read by the order loading.
  QCheckBox* webRelayBox() const { return webRelayBox_; }
  // The staff batch tools "批量改名" and "批量修改".
  QPushButton* batchRenameButton() const { return renameButton_; }
  QPushButton* batchModifyButton() const { return modifyButton_; }
  bool readThroughWebRelay() const;

 signals:
  // "初始化设置" has run: the program ends, and the next start is a fresh one.
  void programEndRequested();

 private:
  void resetClicked();

  Settings& settings_;
  RecordFile& records_;
  const Session& session_;
  Prompts& prompts_;
  QToolButton* buttons_[4] = {};
  QMenu* menuOne_;
  QMenu* menuTwo_;
  QMenu* warehouseMenu_;
  QLabel* qrPicture_;
  QLabel* qrCaption_ = nullptr;
  QLabel* qrExplain_ = nullptr;
  QCheckBox* qrInBrowserBox_;
  QCheckBox* webRelayBox_;
  QPushButton* renameButton_ = nullptr;
  QPushButton* modifyButton_ = nullptr;
};
