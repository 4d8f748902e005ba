/*
 * Writes generated load-test orders into the order table, one OrderTable::bulkInsert per day, for
 * every cached staff member with every cached product. It refuses unless testOrdersOffered holds
 * and both caches are non-empty. A shared ProgressCounter run shows progress and can be stopped
 * between two days, and the returned TestOrders counts the days and rows written so far.
 */
#include "orders/test_orders.h"

#include <random>
#include <vector>

#include "data/day_time.h"
#include "orders/order_table.h"
#include "station/app_context.h"

namespace {

constexpr int kDays = 186;
constexpr const char* kHolderRole = "超级管理员";

}  // namespace

bool testOrdersOffered(AppContext& app) {
  // Both must hold: the deployment switch and the signed-in role.
  return app.deployment().stressTestOrders && app.session().role == kHolderRole;
}

TestOrders generateTestOrders(AppContext& app,
                              const std::function<void(int day, int days)>& progress) {
  TestOrders out;
  if (!testOrdersOffered(app)) {
    out.message = "权限不够";
    return out;
  }
  const auto staff = app.staffCache().snapshot();
  const auto products = app.productCache().snapshot();
  if (staff->empty() || products->empty()) {
    out.message = staff->empty() ? "请在主页设置中添加员工信息！" : "请在主页设置中添加产品信息！";
    return out;
  }
  // The fixed seed makes every run produce the same sequence of quantities, each from 1 to 50.
  std::mt19937 random(10000);
  std::uniform_int_distribution<int> quantity(1, 50);
  const DayStamp start = DayStamp::ofDate(2019, 9, 1);
  OrderTable table(app);
  std::vector<OrderRow> rows;
  // One day's rows: 5 staff and 4 products give 20 rows; the vector is cleared each day, so this
  // capacity is reused.
  rows.reserve(staff->size() * products->size());
  // Each day is a statement of its own: stopping between two days leaves
  // whole days written.
  ProgressCounter& counter = app.progress();
  ProgressCounter::Run step(counter, kDays, "正在写入测试订单", true);
  for (int d = 1; d <= kDays; ++d) {
    // Checked before a day starts, so a requested stop never cuts a day's insert in half.
    if (counter.stopRequested()) {
      out.message = "已停止：已写入 " + std::to_string(out.days) + " 天共 " +
                    std::to_string(out.rows) + " 行测试订单，其余 " +
                    std::to_string(kDays - out.days) + " 天没有写入";
      return out;
    }
    if (progress) progress(d, kDays);
    // d starts at 1, so the first day written is the day after start.
    const DayStamp stamp = start.addDays(d);
    counter.set(d - 1, "正在写入测试订单：" + DateTimeText(stamp.date()));
    rows.clear();
    const std::string day = stamp.text();
    for (const StaffRow& s : *staff) {
      for (const ProductRow& p : *products)
        rows.push_back({day, s.id, p.id, p.name, p.com, quantity(random)});
    }
    const BulkInsert written = table.bulkInsert(rows, false);
    if (!written.ok) {
      out.message = "第" + std::to_string(d) + "天写入失败：" + written.error + "\n已写入 " +
                    std::to_string(out.rows) + " 行";
      return out;
    }
    out.rows += written.rows;
    // Set only after a successful insert, so the stop and failure messages count whole days.
    out.days = d;
    counter.set(d);
  }
  out.ok = true;
  out.message =
      "已写入 " + std::to_string(out.days) + " 天共 " + std::to_string(out.rows) + " 行测试订单";
  return out;
}
