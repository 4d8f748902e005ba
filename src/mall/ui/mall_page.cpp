/*
 * Builds the mall page: a QR picture box and four buttons, each handled by a MallActions object
 * that the page owns and builds from the given hooks. The two QR buttons draw into the same
 * picture box through one picture target. "申请独立商铺" only asks the main window to show the shop
 * application page, and the bulk button registers the staff on the mall.
 */
#include "mall/ui/mall_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mall/mall_actions.h"
#include "mall/ui/qr_picture.h"
#include "mall/ui/shop_application_page.h"
#include "station/ui/page_parts.h"

MallPage::MallPage(AppContext& app, MallHooks hooks, QWidget* parent)
    : StationPage(kIndex, QStringLiteral("商城"), parent),
      actions_(std::make_unique<MallActions>(app, std::move(hooks))) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("商城"),
      QStringLiteral("客户扫描商城二维码进入本站商铺；配送员扫描员工注册二维码注册商城员工。"));

  QVBoxLayout* pictureLayout = nullptr;
  QFrame* picturePanel = pageparts::panel(this, &pictureLayout, QStringLiteral("二维码"));
  picture_ = new QLabel(QStringLiteral("点击右侧按钮显示二维码"), picturePanel);
  picture_->setObjectName(QStringLiteral("图片框4"));
  picture_->setAlignment(Qt::AlignCenter);
  // A fixed 180-pixel square; pictureTarget scales a larger image down to the box's content size.
  picture_->setFixedSize(180, 180);
  picture_->setWordWrap(true);
  pictureLayout->addWidget(picture_, 0, Qt::AlignCenter);

  QVBoxLayout* buttonLayout = nullptr;
  QFrame* buttonPanel = pageparts::panel(this, &buttonLayout, QStringLiteral("商铺"));
  apply_ = pageparts::namedButton(QStringLiteral("申请独立商铺"), buttonPanel);
  shopQr_ = pageparts::namedButton(QStringLiteral("商城二维码"), buttonPanel);
  staffRegistration_ = pageparts::namedButton(QStringLiteral("员工注册"), buttonPanel);
  bulkRegistration_ = pageparts::namedButton(QStringLiteral("员工商城批量注册"), buttonPanel);
  bulkRegistration_->setToolTip(QStringLiteral("用员工资料中的手机号码为每位员工注册商城账号"));
  for (QPushButton* b : {apply_, shopQr_, staffRegistration_, bulkRegistration_}) {
    b->setMinimumWidth(150);
    buttonLayout->addWidget(b);
  }
  buttonLayout->addStretch(1);

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(picturePanel);
  row->addWidget(buttonPanel);
  row->addStretch(1);
  body->addLayout(row);
  body->addStretch(1);

  // One target, guarded by a QPointer, is shared by both QR buttons, so each click replaces the
  // picture the other drew.
  const PictureTarget target = pictureTarget(picture_);
  connect(apply_, &QPushButton::clicked, this,
          [this] { emit showTabRequested(ShopApplicationPage::kIndex); });
  connect(shopQr_, &QPushButton::clicked, this, [this, target] { actions_->pageShopQr(target); });
  connect(staffRegistration_, &QPushButton::clicked, this,
          [this, target] { actions_->pageStaffRegistration(target); });
  connect(bulkRegistration_, &QPushButton::clicked, this,
          [this] { actions_->registerStaffOnMall(); });
}

// Defined here, where MallActions is complete, so the unique_ptr can delete it.
MallPage::~MallPage() = default;
