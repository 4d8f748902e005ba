#include "mall/ui/mall_orders_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

MallOrdersPage::MallOrdersPage(QWidget* parent)
    : StationPage(tab::kMallOrders, QStringLiteral("商城订单"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("商城订单"),
      QStringLiteral("顾客在商城下的订单：分配配送员、处理停送申请，并按配送员统计。"));
  statistics_ = pageparts::namedButton(QStringLiteral("统计"), this);
  statistics_->setProperty("role", "primary");
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(statistics_);
  body->addLayout(actions);
  ordersView_ = new GridView(orders_, QStringLiteral("订单管理高级表格"),
                             QStringLiteral("商城订单将在这里列出"), this);
  body->addWidget(ordersView_, 1);
  connect(statistics_, &QPushButton::clicked, this,
          [this] { emit showTabRequested(tab::kMallStatistics); });
}
