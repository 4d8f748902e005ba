/*
 * Builds the shop application page, a form whose data and submission belong to a ShopApplication
 * owned by the page and built from the hooks. pageShown refills the level, shop name and account
 * each time the page is shown, and submitClicked gathers all four fields into a
 * ShopApplicationForm and passes it to submit.
 */
#include "mall/ui/shop_application_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "mall/shop_application.h"
#include "station/ui/page_parts.h"

ShopApplicationPage::ShopApplicationPage(AppContext& app, MallHooks hooks, QWidget* parent)
    : StationPage(kIndex, QStringLiteral("开通商城"), parent),
      application_(std::make_unique<ShopApplication>(app, std::move(hooks))) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("开通商城"),
      QStringLiteral(
          "申请开通本站的独立商铺：客户在商城下单，订单直接进入本系统。提交后等待审批。"));

  QVBoxLayout* inner = nullptr;
  QFrame* panel = pageparts::panel(this, &inner, QStringLiteral("商铺申请"));

  logo_ = new QLabel(QStringLiteral("暂无LOGO"), panel);
  logo_->setObjectName(QStringLiteral("企业LOGO"));
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setFixedSize(96, 96);
  logo_->setFrameShape(QFrame::StyledPanel);

  level_ = new QComboBox(panel);
  level_->setObjectName(QStringLiteral("申请级别"));
  // The level is later sent as the entry's text, not its index.
  for (const std::string& level : ShopApplication::levels())
    level_->addItem(QString::fromStdString(level));
  shopName_ = new QLineEdit(panel);
  shopName_->setObjectName(QStringLiteral("商家店名"));
  account_ = new QLineEdit(panel);
  account_->setObjectName(QStringLiteral("商家账号"));
  mobile_ = new QLineEdit(panel);
  mobile_->setObjectName(QStringLiteral("手机号码"));
  // The mobile box accepts at most 20 characters.
  mobile_->setMaxLength(20);
  submit_ = pageparts::namedButton(QStringLiteral("提  交"), panel);
  submit_->setMinimumWidth(120);

  auto* form = new QFormLayout;
  form->setVerticalSpacing(10);
  form->setHorizontalSpacing(12);
  form->addRow(QStringLiteral("企业LOGO："), logo_);
  form->addRow(QStringLiteral("申请级别:"), level_);
  form->addRow(QStringLiteral("商家店名:"), shopName_);
  form->addRow(QStringLiteral("商家账号:"), account_);
  form->addRow(QStringLiteral("手机号码:"), mobile_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(submit_);
  inner->addLayout(form);
  inner->addLayout(buttons);

  auto* row = new QHBoxLayout;
  row->addWidget(panel, 0);
  row->addStretch(1);
  panel->setMinimumWidth(420);
  body->addLayout(row);
  body->addStretch(1);

  connect(submit_, &QPushButton::clicked, this, &ShopApplicationPage::submitClicked);
}

ShopApplicationPage::~ShopApplicationPage() = default;

// The mobile box is not refilled, so it keeps whatever was typed before; the level always returns
// to the first entry.
void ShopApplicationPage::pageShown() {
  const ShopApplicationForm form = application_->initialForm();
  level_->setCurrentIndex(0);
  shopName_->setText(QString::fromStdString(form.shopName));
  account_->setText(QString::fromStdString(form.account));
}

void ShopApplicationPage::submitClicked() {
  ShopApplicationForm form;
  // With no levels listed, the level is sent as an empty string.
  form.level = level_->currentText().toStdString();
  form.shopName = shopName_->text().toStdString();
  form.account = account_->text().toStdString();
  form.mobile = mobile_->text().toStdString();
  // The submit button is disabled only while submit runs and is enabled again whatever the result.
  submit_->setEnabled(false);
  application_->submit(form);
  submit_->setEnabled(true);
}
