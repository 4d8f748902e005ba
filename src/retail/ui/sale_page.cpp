#include "retail/ui/sale_page.h"

#include <QVBoxLayout>

#include "shell/ui/page_index.h"
#include "shell/ui/page_parts.h"

SalePage::SalePage(QWidget* parent) : StationPage(tab::kSale, QStringLiteral("零售收银"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("零售收银"),
      QStringLiteral("门店零售：扫码或输入商品、收款、打印小票，挂单和提单。"));
  body->addWidget(
      pageparts::pendingNote(QStringLiteral("收银台将在这里：商品清单、应收、实收和找零"), this),
      1);
}
