// The pop-up menu "普通订单" of the ordinary-order grid "高级表格_订奶": the
// price and cost commands (orders/order_pricing.h), printing and export. Kept apart from the
// page's own file: the constructor only calls installPricingMenu().
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include "orders/order_pricing.h"
#include "orders/ui/orders_page.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"
#include "station/ui/report_print.h"

// Builds the menu as a child of the page and keeps it in pricingMenu_; the actions are owned by
// the menu, so the pointers captured below live as long as the page.
void OrdersPage::installPricingMenu() {
  auto* menu = new QMenu(QStringLiteral("普通订单"), this);
  menu->setObjectName(QStringLiteral("普通订单"));
  pricingMenu_ = menu;
  auto add = [menu](const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(text);
    return a;
  };
  QAction* insert = add(QStringLiteral("插入单价"));
  QAction* close = add(QStringLiteral("关闭单价"));
  connect(add(QStringLiteral("打印预览")), &QAction::triggered, this,
          [this] { output_->preview({report()}); });
  connect(add(QStringLiteral("打印报表")), &QAction::triggered, this,
          [this] { output_->print({report()}); });
  connect(add(QStringLiteral("输出EXCEL")), &QAction::triggered, this,
          [this] { output_->exportWorkbook(report()); });
  menu->addSeparator();
  QAction* total = add(QStringLiteral("合计费用"));
  QAction* profit = add(QStringLiteral("计算毛利润"));
  // Both start hidden; their visibility is set from the role each time the menu is requested.
  insert->setVisible(false);
  profit->setVisible(false);

  connect(insert, &QAction::triggered, this, [this] {
    // Each command makes a fresh OrderPricing over the page's orders; insertion reads the staff
    // check box and staff box at the moment it runs.
    OrderPricing(app_, orders_).insertUnitPrices(staffCheck_->isChecked(), ss(staffBox_->text()));
  });
  connect(close, &QAction::triggered, this, [this] { OrderPricing(app_, orders_).closePrices(); });
  connect(total, &QAction::triggered, this, [this] { OrderPricing(app_, orders_).totalCost(); });
  connect(profit, &QAction::triggered, this, [this] { OrderPricing(app_, orders_).grossProfit(); });

  ordersView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ordersView_, &QWidget::customContextMenuRequested, this,
          [this, menu, insert, profit](const QPoint& pos) {
            // The role is read on every request, so a change of role shows at the next right
            // click.
            const std::string& role = app_.session().role;
            insert->setVisible(OrderPricing::insertPricesVisible(role));
            profit->setVisible(OrderPricing::grossProfitVisible(role));
            menu->popup(ordersView_->viewport()->mapToGlobal(pos));
          });
}
