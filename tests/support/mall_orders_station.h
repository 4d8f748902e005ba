// A station with an open mall shop for the mall order tests, logic and
// windows alike: two goods, two delivery staff who are members of the shop
// and in the staff cache (a third without a mall id), the product linked to
// the first goods, and orders placed the way the mall takes them.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "data/record_file.h"
#include "data/text.h"
#include "store_connection.h"
#include "support/station_fixture.h"

namespace stationtest {

// An admin action of the mall with its answer's body.
inline std::string mallAdmin(const std::string& path, const httplib::Params& params,
                             int* status = nullptr) {
  httplib::Client client(cloudDeployment().mallBase);
  auto res = client.Post(path, {{"X-Admin-Token", cloudConfig().adminToken}}, params);
  if (status) *status = res ? res->status : -1;
  return res ? text::trim(res->body) : std::string();
}

struct PlacedOrder {
  std::string id, orderNo;
};

class MallOrdersStation : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (pollSeconds_ > 0) {
      Deployment d = cloudDeployment();
      d.newOrderPollSeconds = pollSeconds_;
      app_ = context("超级管理员", &d);
    }
    openShopAndSignIn();
    milk_ =
        mallAdmin("/admin/mall/goods", {{"username", user_}, {"name", "鲜牛奶"}, {"price", "2.5"}});
    yogurt_ =
        mallAdmin("/admin/mall/goods", {{"username", user_}, {"name", "酸牛奶"}, {"price", "3"}});
    ASSERT_TRUE(isDigits(milk_) && isDigits(yogurt_));
    const std::string shop = app_->mall().shopId();
    for (std::string* id : {&liu_, &chen_}) {
      *id =
          mallAdmin("/admin/mall/member",
                    {{"username", uniqueMobile()}, {"nickname", "配送员"}, {"milkstation", shop}});
      ASSERT_TRUE(isDigits(*id));
    }
    app_->staffCache().replace({StaffRow{"501", "刘强", "配送员", "0", "", "", "", "", "2", liu_},
                                StaffRow{"502", "陈伟", "配送员", "0", "", "", "", "", "3", chen_},
                                StaffRow{"503", "杨洋", "配送员", "0", "", "", "", "", "1", ""}});
    ProductRow milk;
    milk.id = "11";
    milk.name = "鲜牛奶";
    milk.com = "袋";
    milk.sales = "2.5";
    milk.rice1 = "2.3";
    milk.rice2 = "2.2";
    milk.buy = "1.2";
    milk.mallGoodsId = milk_;
    app_->productCache().replace({milk});
  }

  // A customer's order of the first goods (the extra fields replace the
  // defaults).
  PlacedOrder place(const httplib::Params& extra = {}) {
    httplib::Params p{{"username", user_},    {"goods", milk_}, {"consignee", "周晓燕"},
                      {"tel", "13912340001"}, {"area", ""},     {"address", "建设路18号"}};
    for (const auto& [k, v] : extra) {
      p.erase(k);
      p.emplace(k, v);
    }
    const auto parts = text::splitNonEmpty(mallAdmin("/admin/mall/order", p), " ");
    EXPECT_EQ(parts.size(), 2u);
    return parts.size() == 2 ? PlacedOrder{parts[0], parts[1]} : PlacedOrder{};
  }

  // The records of 订单.
  long long records() {
    RecordFile& r = app_->records();
    r.openTable("订单");
    return r.count();
  }
  // The order ids of 订单's records, in file order.
  std::vector<std::string> recordedOrderIds() {
    std::vector<std::string> ids;
    RecordFile& r = app_->records();
    if (!r.openTable("订单") || !r.first()) return ids;
    do {
      ids.push_back(r.read("订单ID"));
    } while (r.next());
    return ids;
  }

  // What the mall holds of an order: the station staff id it was assigned
  // to ("transport_num", "0" before) and its delivery staff (mall id).
  std::string assignedTo(const std::string& orderId) {
    return orderField(orderId, "transport_num");
  }
  std::string mallStaffOf(const std::string& orderId) { return orderField(orderId, "staff_id"); }

  std::string milk_, yogurt_, liu_, chen_;
  // Seconds between the new-order watch's questions; 0: the deployment's.
  int pollSeconds_ = 0;

  // A field of an order as the mall stores it ("?" when there is none).
  std::string orderField(const std::string& orderId, const std::string& field) {
    std::vector<MysqlConnection::Row> rows;
    StoreConnection c(cloudAdmin());
    if (!isDigits(orderId) ||
        !c.run("SELECT `" + field + "` FROM `orders` WHERE `id`=" + orderId, &rows) ||
        rows.size() != 1 || rows[0].empty()) {
      return "?";
    }
    return rows[0][0].value_or("");
  }
};

}  // namespace stationtest
