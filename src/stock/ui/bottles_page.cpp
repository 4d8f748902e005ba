#include "stock/ui/bottles_page.h"

#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

BottlesPage::BottlesPage(QWidget* parent)
    : StationPage(tab::kBottles, QStringLiteral("瓶箱管理"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("瓶箱管理"),
      QStringLiteral("配送员领取和交回的奶瓶、奶箱台账，常用操作也可以用功能键完成。"));
  body->addWidget(
      pageparts::pendingNote(QStringLiteral("瓶箱的领取、交回和结余将在这里登记"), this), 1);
}
