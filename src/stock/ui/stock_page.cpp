#include "stock/ui/stock_page.h"

#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

StockPage::StockPage(QWidget* parent)
    : StationPage(tab::kStock, QStringLiteral("库存管理"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(this, QStringLiteral("库存管理"),
                                            QStringLiteral("产品的入库、出库和结存。"));
  body->addWidget(pageparts::pendingNote(QStringLiteral("入库和出库单据将在这里登记和查询"), this),
                  1);
}
