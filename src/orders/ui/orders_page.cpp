#include "orders/ui/orders_page.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/clock.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

OrdersPage::OrdersPage(QWidget* parent)
    : StationPage(tab::kOrders, QStringLiteral("普通订单"), parent) {
  QVBoxLayout* body =
      pageparts::pageLayout(this, QStringLiteral("普通订单"),
                            QStringLiteral("订奶客户的订单：录入、停送、统计、打印与导出。"));
  startDate_ = new QDateEdit(this);
  startDate_->setObjectName(QStringLiteral("日期框起始_订单"));
  startDate_->setCalendarPopup(true);
  startDate_->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
  startDate_->setMinimumWidth(150);
  startDate_->setDate(QDate::currentDate());
  entry_ = pageparts::namedButton(QStringLiteral("录入订单"), this);
  entry_->setProperty("role", "primary");
  auto* tools = new QHBoxLayout;
  tools->setSpacing(8);
  tools->addWidget(new QLabel(QStringLiteral("起始日期"), this));
  tools->addWidget(startDate_);
  tools->addStretch();
  tools->addWidget(entry_);
  body->addLayout(tools);
  ordersView_ = new GridView(orders_, QStringLiteral("高级表格_订奶"),
                             QStringLiteral("订单将在这里列出"), this);
  body->addWidget(ordersView_, 1);
}

void OrdersPage::setStartDate(const LocalDateTime& date) {
  startDate_->setDate(QDate(date.year, date.month, date.day));
}

LocalDateTime OrdersPage::startDate() const {
  const QDate d = startDate_->date();
  return LocalDateTime{d.year(), d.month(), d.day()};
}
