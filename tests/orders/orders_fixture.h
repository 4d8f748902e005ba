// A station of its own with staff and products in its caches, and direct
// reads and writes of its order table (as the database administrator) to
// set up rows and to see what the program stored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/day_time.h"
#include "data/mysql_connection.h"
#include "orders/order_row.h"
#include "support/relay_proxy.h"
#include "support/station_fixture.h"

namespace orderstest {

inline DayStamp day(int y, int m, int d) { return DayStamp::ofDate(y, m, d); }

class OrdersTest : public stationtest::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    app_->session().orderEntryAllowed = true;
    app_->staffCache().replace({
        {"11", "刘强", "配送员", "0", "138", "城东", "32", "p", "1", ""},
        {"12", "陈伟", "配送员", "0", "139", "城南", "32", "p", "1", ""},
        {"13", "杨洋", "配送员", "0", "137", "城西", "32", "p", "1", ""},
    });
    app_->productCache().replace({
        {"1", "鲜牛奶", "250ml", "袋", "1", "2", "0", "0", "", "", "", "", "", "*", ""},
        {"2", "酸牛奶", "180g", "瓶", "1", "3", "0", "0", "", "", "", "", "", "*", ""},
        {"3", "早餐奶", "250ml", "盒", "1", "3", "0", "0", "", "", "", "", "", "*", ""},
    });
  }

  std::unique_ptr<MysqlConnection> db() { return cloudAdmin().adminConnection("lx_" + user_); }
  std::string table() const { return "`" + user_ + "_milk`"; }

  // Rows put straight into the order table; their ids in order.
  void seed(const std::vector<OrderRow>& rows) {
    auto c = db();
    ASSERT_TRUE(c->isOpen()) << c->error();
    for (const OrderRow& r : rows) {
      ASSERT_TRUE(c->run("INSERT INTO " + table() +
                         " (`date`,`staff`,`product`,`milkname`,`company`,`number`) VALUES ('" +
                         r.date + "','" + r.staff + "','" + r.product + "','" +
                         c->escape(r.milkname) + "','" + c->escape(r.company) + "','" +
                         std::to_string(r.number) + "')"))
          << c->error();
    }
  }
  // A row with any texts (empty columns, odd quantities) as the table may
  // hold it from elsewhere.
  std::string seedRaw(const std::string& date, const std::string& staff, const std::string& product,
                      const std::string& name, const std::string& unit, const std::string& number) {
    auto c = db();
    c->run("INSERT INTO " + table() +
           " (`date`,`staff`,`product`,`milkname`,`company`,`number`) VALUES ('" + date + "','" +
           staff + "','" + product + "','" + c->escape(name) + "','" + c->escape(unit) + "','" +
           c->escape(number) + "')");
    std::vector<MysqlConnection::Row> rows;
    c->run("SELECT LAST_INSERT_ID()", &rows);
    return rows.empty() ? std::string() : rows[0][0].value_or("");
  }

  // The stored rows matching a condition, ordered by id: date, staff,
  // product, milkname, company, number.
  std::vector<std::vector<std::string>> stored(const std::string& where = "1") {
    auto c = db();
    std::vector<MysqlConnection::Row> rows;
    EXPECT_TRUE(c->run("SELECT `date`,`staff`,`product`,`milkname`,`company`,`number` FROM " +
                           table() + " WHERE " + where + " ORDER BY `id`",
                       &rows))
        << c->error();
    std::vector<std::vector<std::string>> out;
    for (const auto& r : rows) {
      std::vector<std::string> cells;
      for (const auto& v : r) cells.push_back(v.value_or("NULL"));
      out.push_back(std::move(cells));
    }
    return out;
  }
  long long count(const std::string& where = "1") {
    return static_cast<long long>(stored(where).size());
  }

  // The station signed in with its relay behind `relay`. Same caches as
  // the test's context.
  std::unique_ptr<AppContext> contextBehind(const RelayProxy& relay) {
    const Deployment d = relay.deployment();
    auto app = context("超级管理员", &d);
    app->staffCache().replace(*app_->staffCache().snapshot());
    app->productCache().replace(*app_->productCache().snapshot());
    app->session().orderEntryAllowed = true;
    return app;
  }

  // The station signed in where nobody answers: relay and database on a
  // port nothing listens on. Same caches as the test's context.
  std::unique_ptr<AppContext> deadContext() {
    Deployment d = cloudDeployment();
    d.relayBase = "http://127.0.0.1:9";
    d.dbPort = 9;
    auto app = context("超级管理员", &d);
    app->staffCache().replace(*app_->staffCache().snapshot());
    app->productCache().replace(*app_->productCache().snapshot());
    app->session().orderEntryAllowed = true;
    return app;
  }
};

}  // namespace orderstest
