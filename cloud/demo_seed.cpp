// The demo station: an account with staff of every role, products with their
// six prices and a few weeks of standing orders around today.
#include "demo_seed.h"

#include <random>

#include "accounts.h"
#include "cloud_context.h"
#include "data/clock.h"
#include "data/day_time.h"
#include "data/text.h"
#include "demo_mall_seed.h"

namespace {

// One staff row of the demo; every field is inserted as quoted text, including the vip value.
struct DemoStaff {
  const char* name;
  const char* post;
  const char* tel;
  const char* address;
  const char* vip;
};

// Eight staff, four of them with the post 配送员; only those four get standing orders, because the
// order query below selects staff by that post.
const DemoStaff kStaff[] = {
    {"张明", "站长", "13800000001", "城东区建设路12号", "VIP"},
    {"李华", "管理员", "13800000002", "城东区建设路14号", "1"},
    {"王芳", "订单录入员", "13800000003", "城南区人民路8号", "1"},
    {"赵丽", "会计", "13800000004", "城南区人民路10号", "1"},
    {"刘强", "配送员", "13800000005", "城东片区", "2"},
    {"陈伟", "配送员", "13800000006", "城南片区", "2"},
    {"杨洋", "配送员", "13800000007", "城西片区", "3"},
    {"黄磊", "配送员", "13800000008", "城北片区", "3"},
};

// The sales price plus the five values of rice, which go to rice1 to rice5, make each product's
// six prices; maker is stored in bz behind the prefix "*|".
struct DemoProduct {
  const char* name;
  const char* spec;
  const char* unit;
  const char* buy;
  const char* sales;
  const char* rice[5];
  const char* pym;
  const char* maker;
};

const DemoProduct kProducts[] = {
    {"鲜牛奶", "250ml", "袋", "1.2", "2", {"1.9", "1.8", "1.7", "1.6", "1.5"}, "xnn", "A1001"},
    {"纯牛奶", "200ml", "瓶", "1.5", "2.5", {"2.4", "2.3", "2.2", "2.1", "2"}, "cnn", "A1002"},
    {"酸牛奶", "180g", "瓶", "1.8", "3", {"2.9", "2.8", "2.7", "2.6", "2.5"}, "snn", "A1003"},
    {"低脂奶", "250ml", "袋", "1.4", "2.2", {"2.1", "2", "1.9", "1.8", "1.7"}, "dzn", "A1004"},
    {"高钙奶", "250ml", "瓶", "1.6", "2.6", {"2.5", "2.4", "2.3", "2.2", "2.1"}, "ggn", "A1005"},
    {"早餐奶", "250ml", "盒", "1.7", "2.8", {"2.7", "2.6", "2.5", "2.4", "2.3"}, "zcn", "A1006"},
};

// Runs one statement; the connection's error is copied out only when the caller passed somewhere
// to put it.
bool run(MysqlConnection& c, const std::string& sql, std::string* error) {
  if (c.run(sql)) return true;
  if (error) *error = c.error();
  return false;
}

// Every value, numbers included, goes into the SQL as an escaped, single-quoted literal.
std::string q(MysqlConnection& c, const std::string& v) { return "'" + c.escape(v) + "'"; }

}  // namespace

// An existing account skips the station part entirely and only runs the mall seeding, so a second
// run adds no second set of staff, products or orders. The order matters: the account and schema
// come first, then staff and products, then orders that use their database ids, then the mall.
bool seedDemo(CloudContext& ctx, const DemoAccount& demo, std::string* error) {
  if (accountExists(ctx, demo.user)) return seedDemoMall(ctx, demo, error);
  AccountSpec spec;
  spec.user = demo.user;
  spec.password = demo.password;
  spec.name = "禾岚示范奶站";
  spec.diary = "示范站";
  spec.workhours =
      "|600|2200|禾岚示范奶站|0510-88886666|demo@example.com|城东区 城南区 城西区 城北区|||";
  spec.openid = demo.openid;
  if (!initSchema(ctx, error) || !addAccount(ctx, spec, error)) return false;

  auto conn = ctx.adminConnection("hrdb");
  if (!conn->isOpen()) {
    if (error) *error = conn->error();
    return false;
  }
  MysqlConnection& c = *conn;
  // All demo staff share one password, stored as the MD5 hex of the deployment's initial staff
  // password.
  const std::string staffPass = text::md5Hex(ctx.config().deployment.initialStaffPassword);
  for (const DemoStaff& s : kStaff) {
    if (!run(c,
             "INSERT INTO `staff` (`name`,`post`,`pay`,`tel`,`address`,`cer`,`pass`,`milkuser`,"
             "`vip`,`shop_staff_id`) VALUES (" +
                 q(c, s.name) + "," + q(c, s.post) + ",'0'," + q(c, s.tel) + "," + q(c, s.address) +
                 ",'320000000000000000'," + q(c, staffPass) + "," + q(c, demo.user) + "," +
                 q(c, s.vip) + ",'')",
             error)) {
      // Returning here keeps the account and the rows inserted so far; a later run sees the
      // account and goes straight to the mall seeding.
      return false;
    }
  }
  for (const DemoProduct& p : kProducts) {
    if (!run(c,
             "INSERT INTO `product` (`name`,`spec`,`com`,`buy`,`sales`,`tockr`,`tockc`,`rice1`,"
             "`rice2`,`rice3`,`rice4`,`rice5`,`pym`,`bz`,`milkname`) VALUES (" +
                 q(c, p.name) + "," + q(c, p.spec) + "," + q(c, p.unit) + "," + q(c, p.buy) + "," +
                 q(c, p.sales) + ",'0','0'," + q(c, p.rice[0]) + "," + q(c, p.rice[1]) + "," +
                 q(c, p.rice[2]) + "," + q(c, p.rice[3]) + "," + q(c, p.rice[4]) + "," +
                 q(c, p.pym) + "," + q(c, std::string("*|") + p.maker) + "," + q(c, demo.user) +
                 ")",
             error)) {
      return false;
    }
  }

  // Orders: each delivery staff member takes every product on every day of
  // the three weeks before and the week after today.
  std::vector<MysqlConnection::Row> staffRows, productRows;
  // The ids are read back because the database assigns them; filtering on milkuser leaves out
  // other stations' staff and products.
  if (!c.run("SELECT `id` FROM `staff` WHERE `post`='配送员' AND `milkuser`=" + q(c, demo.user),
             &staffRows) ||
      !c.run("SELECT `id`,`name`,`com` FROM `product` WHERE `milkname`=" + q(c, demo.user),
             &productRows)) {
    if (error) *error = c.error();
    return false;
  }
  // A fixed seed gives the same quantities on every run of the same build.
  std::mt19937 rng(20190901);
  std::uniform_int_distribution<int> qty(1, 30);
  SystemClock clock;
  const LocalDateTime today = clock.now().date();
  std::string values;
  // Days -21 to 7 are 29 days; with 4 delivery staff and 6 products that makes 29 × 4 × 6 = 696
  // rows, all sent in one INSERT.
  for (int d = -21; d <= 7; ++d) {
    const std::string stamp = DayStamp::of(today.addDays(d)).text();
    for (const auto& s : staffRows) {
      for (const auto& p : productRows) {
        if (!values.empty()) values += ",";
        // Each row holds the date, staff id, product id, product name, product unit (com) and a
        // quantity from 1 to 30.
        values += "(" + q(c, stamp) + "," + q(c, *s[0]) + "," + q(c, *p[0]) + "," + q(c, *p[1]) +
                  "," + q(c, *p[2]) + ",'" + std::to_string(qty(rng)) + "')";
      }
    }
  }
  // The mall seeding runs only after the order insert succeeds, because && stops at the first
  // failure.
  return run(c,
             "INSERT INTO `lx_" + demo.user + "`.`" + demo.user +
                 "_milk` (`date`,`staff`,`product`,`milkname`,`company`,`number`) VALUES " + values,
             error) &&
         seedDemoMall(ctx, demo, error);
}
