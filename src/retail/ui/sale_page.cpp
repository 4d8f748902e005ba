#include "retail/ui/sale_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

SalePage::SalePage(QWidget* parent) : StationPage(tab::kSale, QStringLiteral("零售收银"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("零售收银"),
      QStringLiteral("门店零售：扫码或输入商品、收款、打印小票，挂单和提单。"));
  auto* menu = new QHBoxLayout;
  auto* goods = new QPushButton(QStringLiteral("商品资料"), this);
  goods->setObjectName(QStringLiteral("商品资料"));
  auto* suppliers = new QPushButton(QStringLiteral("供应商资料"), this);
  suppliers->setObjectName(QStringLiteral("供应商资料"));
  menu->addWidget(goods);
  menu->addWidget(suppliers);
  menu->addStretch();
  body->addLayout(menu);
  connect(goods, &QPushButton::clicked, this, &SalePage::goodsListRequested);
  connect(suppliers, &QPushButton::clicked, this, &SalePage::suppliersListRequested);
  body->addWidget(
      pageparts::pendingNote(QStringLiteral("收银台将在这里：商品清单、应收、实收和找零"), this),
      1);
}
