#include "orders/ui/stops_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

StopsPage::StopsPage(QWidget* parent) : StationPage(tab::kStops, QStringLiteral("停送"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(this, QStringLiteral("停送"),
                                            QStringLiteral("今天停送的订单和停送的历史记录。"));
  add_ = pageparts::namedButton(QStringLiteral("添加"), this);
  add_->setProperty("role", "primary");
  delete_ = pageparts::namedButton(QStringLiteral("删除"), this);
  back_ = pageparts::namedButton(QStringLiteral("返回"), this);
  auto* tools = new QHBoxLayout;
  tools->addWidget(add_);
  tools->addWidget(delete_);
  tools->addStretch();
  tools->addWidget(back_);
  body->addLayout(tools);

  todayView_ = new GridView(today_, QStringLiteral("停送今天高级表格"),
                            QStringLiteral("今天没有停送的订单"), this);
  historyView_ = new GridView(history_, QStringLiteral("停送历史高级表格"),
                              QStringLiteral("停送的历史记录将在这里列出"), this);
  auto* todayCaption = new QLabel(QStringLiteral("今日停送"), this);
  todayCaption->setProperty("role", "panelTitle");
  auto* historyCaption = new QLabel(QStringLiteral("停送历史"), this);
  historyCaption->setProperty("role", "panelTitle");
  body->addWidget(todayCaption);
  body->addWidget(todayView_, 1);
  body->addWidget(historyCaption);
  body->addWidget(historyView_, 1);
  connect(back_, &QPushButton::clicked, this, [this] { emit showTabRequested(tab::kCompany); });
}
