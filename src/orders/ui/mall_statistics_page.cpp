#include "orders/ui/mall_statistics_page.h"

#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

MallStatisticsPage::MallStatisticsPage(QWidget* parent)
    : StationPage(tab::kMallStatistics, QStringLiteral("商城订单统计"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(this, QStringLiteral("商城订单统计"),
                                            QStringLiteral("商城售出的商品按日期和配送员汇总。"));
  statisticsView_ = new GridView(statistics_, QStringLiteral("统计高级表格"),
                                 QStringLiteral("统计结果将在这里列出"), this);
  body->addWidget(statisticsView_, 1);
}
