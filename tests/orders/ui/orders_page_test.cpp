// The ordinary orders page: its named controls and the start date box.
#include "orders/ui/orders_page.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>

#include "data/clock.h"
#include "station/ui/page_parts.h"

namespace {

TEST(OrdersPage, StartDateBoxTakesADateWithoutItsTime) {
  OrdersPage page;
  ASSERT_EQ(page.findChild<QDateEdit*>(QStringLiteral("日期框起始_订单")), page.startDateBox());
  ASSERT_NE(page.findChild<GridView*>(QStringLiteral("高级表格_订奶")), nullptr);
  ASSERT_NE(page.findChild<QPushButton*>(QStringLiteral("录入订单")), nullptr);

  // Tomorrow of the last day of a year, as the start-up sets it.
  const LocalDateTime now{2024, 12, 31, 23, 59, 30, 0};
  page.setStartDate(now.addDays(1));
  EXPECT_EQ(page.startDateBox()->date(), QDate(2025, 1, 1));
  EXPECT_EQ(page.startDate(), (LocalDateTime{2025, 1, 1}));
}

}  // namespace
