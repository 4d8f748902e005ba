#include "demo_mall_seed.h"

#include <filesystem>
#include <iterator>
#include <random>
#include <vector>

#include "cloud_context.h"
#include "data/atomic_file.h"
#include "data/clock.h"
#include "data/day_time.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "demo_seed.h"
#include "mall_store.h"
#include "product_picture.h"

namespace {

// Of the demo's delivery staff this many are registered on the mall, so that
// matching mall ids finds some and misses the rest.
constexpr int kRegisteredStaff = 3;
// Products with a picture on the staff site; the others show a missing one.
constexpr int kPictures = 4;
// Products already on the mall as goods, linked and with a picture; the
// others are offered for upload when the goods are listed.
constexpr int kMallGoods = 2;

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// The first products of the demo as the shop's goods, each with its first
// picture in the mall's picture store and its link in `bz`; nothing when
// the shop has goods already.
bool seedDemoGoods(CloudContext& ctx, MallStores& store, MysqlConnection& c,
                   const DemoAccount& demo, int shop, std::string* error) {
  const auto listed = store.goods.list(shop);
  if (!listed) return fail(error, "cannot read the demo shop's goods");
  if (!listed->empty()) return true;
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `id`,`name`,`sales` FROM `product` WHERE `milkname`='" + c.escape(demo.user) +
                 "' ORDER BY `id` LIMIT " + std::to_string(kMallGoods),
             &rows)) {
    return fail(error, c.error());
  }
  const std::string& mall = ctx.config().mallDir;
  int variant = 0;
  for (const auto& r : rows) {
    const std::string id = r[0].value_or("0");
    const std::string name = id + "-1.jpg";
    MallGoodsItem g;
    g.shop = shop;
    g.name = r[1].value_or("");
    g.price = goodsMoney(r[2].value_or("")).value_or("0");
    g.deposit = "0.01";
    g.place = "城南";
    if (!mall.empty()) {
      const std::filesystem::path dir = std::filesystem::path(mall) / "public" / "uploads" /
                                        "images" / ("shop" + std::to_string(shop));
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      const std::string jpeg = productPictureJpeg(++variant);
      if (jpeg.empty() || !files::writeAtomically((dir / name).string(), jpeg, 0644)) {
        return fail(error, "cannot write a goods picture in " + dir.string());
      }
      g.pictures[0] = "images/shop" + std::to_string(shop) + "/" + name;
    }
    const long number = store.goods.add(g);
    if (number == 0) return fail(error, "cannot add the demo goods");
    if (!c.run("UPDATE `product` SET `bz`='" + std::to_string(number) + "|*' WHERE `id`=" + id +
               " AND `milkname`='" + c.escape(demo.user) + "'")) {
      return fail(error, c.error());
    }
  }
  return true;
}

const char* const kCustomers[][4] = {
    {"周晓燕", "13912340001", "城东区", "建设路18号3栋201"},
    {"吴建国", "13912340002", "城东区", "解放东路66号"},
    {"郑美玲", "13912340003", "城南区", "人民路12号1单元502"},
    {"孙志强", "13912340004", "城南区", "清扬路88弄7号"},
    {"钱桂英", "13912340005", "城西区", "梁溪路5号602"},
    {"冯海涛", "13912340006", "城西区", "青石路21号"},
    {"蒋丽娟", "13912340007", "城北区", "惠山大道300号9栋"},
    {"沈国平", "13912340008", "城北区", "北大街17号"},
    {"韩雪", "13912340009", "城东区", "广益路9号12栋1003"},
    {"朱文斌", "13912340010", "城南区", "南湖大道101号"},
};

// The shop's goods (those already on the mall, else one per product,
// linked through the products' `bz`) and a month of orders: most in delivery, a few finished, a few
// new ones still waiting for a delivery staff member, one cancelled, and stop requests both pending
// and approved.
bool seedDemoOrders(CloudContext& ctx, const DemoAccount& demo, int shop, std::string* error) {
  MallStores store(ctx);
  const auto latest = store.orders.latestOrderSn(shop);
  if (!latest) return fail(error, "cannot read the demo orders");
  if (!latest->empty()) return true;  // seeded before
  const auto existing = store.goods.shopGoods(shop);
  if (!existing) return fail(error, "cannot read the demo goods");

  auto conn = ctx.adminConnection("hrdb");
  if (!conn->isOpen()) return fail(error, conn->error());
  MysqlConnection& c = *conn;
  std::vector<MysqlConnection::Row> products;
  if (!c.run("SELECT `id`,`name`,`sales`,`bz` FROM `product` WHERE `milkname`='" +
                 c.escape(demo.user) + "' ORDER BY `id`",
             &products)) {
    return fail(error, c.error());
  }
  std::vector<long> goods;
  // The goods already on the mall (with their pictures) take the orders;
  // without any, every product becomes a goods item.
  for (const auto& g : *existing) goods.push_back(g.id);
  for (const auto& p : products) {
    if (!existing->empty()) break;
    const long id = store.goods.addGoods(shop, p[1].value_or(""), p[2].value_or("0"));
    if (id == 0) return fail(error, "cannot add the demo goods");
    goods.push_back(id);
    // The product's mall goods id is the first "|" piece of `bz`.
    const std::string bz = p[3].value_or("");
    const auto bar = bz.find('|');
    const std::string rest = bar == std::string::npos ? std::string() : bz.substr(bar);
    if (!c.run("UPDATE `product` SET `bz`='" + c.escape(std::to_string(id) + rest) +
               "' WHERE `id`=" + p[0].value_or("0") + " AND `milkname`='" + c.escape(demo.user) +
               "'")) {
      return fail(error, c.error());
    }
  }
  if (goods.empty()) return true;
  const auto staff = store.members.shopStaff(shop);

  std::mt19937 rng(20240601);
  const DayStamp today = DayStamp::of(SystemClock().now());
  int n = 0;
  // Placed over the last month, oldest first, so the order numbers grow.
  for (int daysAgo = 30; daysAgo >= 0; --daysAgo) {
    const int perDay = daysAgo == 0 ? 2 : 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < perDay; ++k, ++n) {
      const auto& who = kCustomers[n % std::size(kCustomers)];
      MallOrder o;
      o.shopId = shop;
      o.consignee = who[0];
      o.tel = who[1];
      o.area = who[2];
      o.address = who[3];
      o.buyerId = 20001 + (n % 10);
      const DayStamp first = today.addDays(1 - daysAgo);
      const int lines = n % 7 == 3 ? 2 : 1;
      for (int l = 0; l < lines; ++l) {
        MallOrderLine line;
        line.goodsId = goods[(n + l * 2) % goods.size()];
        line.quantity = 1 + static_cast<long>(rng() % 3);
        line.firstDay = first.seconds;
        line.lastDay = first.addDays(n % 4 == 0 ? 89 : 29).seconds;
        const long long fen = line.quantity * ((line.lastDay - line.firstDay) / 86400 + 1);
        line.deposit = std::to_string(fen / 100) + "." + (fen % 100 < 10 ? "0" : "") +
                       std::to_string(fen % 100);
        o.lines.push_back(line);
      }
      // The newest few wait for the station; the rest are delivered by the
      // registered staff in turn.
      const bool waiting = daysAgo <= 1;
      o.status = waiting ? 1 : (daysAgo > 28 ? 7 : 4);
      if (n == 9) o.status = 13;
      if (!staff.empty() && (!waiting || n % 2 == 0)) o.staffId = staff[n % staff.size()].id;
      const auto placed = store.orders.placeOrder(o, error);
      if (!placed) return false;
      if (o.status == 4 && n % 6 == 2) {
        const DayStamp from = today.addDays(1 + n % 5);
        if (!store.orders.requestStop(shop, placed->id, today.addDays(-1).seconds, from.seconds,
                                      from.addDays(2).seconds)) {
          return fail(error, "cannot add the demo stop requests");
        }
        if (n % 12 == 2) store.orders.answerStop(shop, placed->id, true);
      }
    }
  }
  return true;
}

}  // namespace

bool seedDemoMall(CloudContext& ctx, const DemoAccount& demo, std::string* error) {
  MallStores store(ctx);
  const int shop = store.sellers.putSeller(demo.user, demo.password, demo.shopId, error);
  if (shop == 0) return false;

  auto conn = ctx.adminConnection("hrdb");
  if (!conn->isOpen()) return fail(error, conn->error());
  MysqlConnection& c = *conn;
  auto q = [&c](const std::string& v) { return "'" + c.escape(v) + "'"; };
  std::vector<MysqlConnection::Row> rows;
  // The shop application, already approved.
  if (!c.run("SELECT `id` FROM `shop` WHERE `login`=" + q(demo.user), &rows)) {
    return fail(error, c.error());
  }
  if (rows.empty() &&
      !c.run("INSERT INTO `shop` (`vip`,`shopname`,`tel`,`login`,`password`,`start`) VALUES "
             "('普通会员（手续费8%）','禾岚示范奶站','13800000001'," +
             q(demo.user) + "," + q(demo.password) + ",'1')")) {
    return fail(error, c.error());
  }

  rows.clear();  // run() appends to the rows it is given
  if (!c.run("SELECT `id`,`name`,`tel` FROM `staff` WHERE `post`='配送员' AND `milkuser`=" +
                 q(demo.user) + " ORDER BY `id` LIMIT " + std::to_string(kRegisteredStaff),
             &rows)) {
    return fail(error, c.error());
  }
  const std::string digest = text::md5Hex(ctx.config().deployment.initialStaffPassword);
  for (const auto& r : rows) {
    MallMember m;
    m.username = r[2].value_or("");
    m.nickname = r[1].value_or("");
    m.salt = "Hl8x2q";
    m.password = digest;
    m.milkstation = shop;
    m.milkstaff = true;
    const long member = store.members.registerMember(m);
    if (member == 0) return fail(error, "cannot register mall member");
    // The staff row carries the member's mall id, as "商城ID" of the staff
    // form would after the look-up: without it the station can neither
    // assign a new order to this member nor save it with "配送". Written on
    // every run, so a demo seeded before gets its ids too.
    const std::string staffId = r[0].value_or("");
    if (!isDigits(staffId) ||
        !c.run("UPDATE `staff` SET `shop_staff_id`='" + std::to_string(member) +
               "' WHERE `id`=" + staffId + " AND `milkuser`=" + q(demo.user))) {
      return fail(error, "cannot write the mall id of staff " + staffId + ": " + c.error());
    }
  }

  if (!seedDemoGoods(ctx, store, c, demo, shop, error)) return false;
  if (!seedDemoOrders(ctx, demo, shop, error)) return false;

  const std::string& site = ctx.config().staffSiteDir;
  if (site.empty()) return true;
  rows.clear();
  if (!c.run("SELECT `id` FROM `product` WHERE `milkname`=" + q(demo.user) +
                 " ORDER BY `id` LIMIT " + std::to_string(kPictures),
             &rows)) {
    return fail(error, c.error());
  }
  const std::filesystem::path dir = std::filesystem::path(site) / "uploads" / "lxdz";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  int variant = 0;
  for (const auto& r : rows) {
    const std::filesystem::path file = dir / (r[0].value_or("0") + ".jpg");
    ++variant;
    if (std::filesystem::exists(file, ec)) continue;
    const std::string jpeg = productPictureJpeg(variant);
    if (jpeg.empty() || !files::writeAtomically(file.string(), jpeg, 0644)) {
      return fail(error, "cannot write " + file.string());
    }
  }
  return true;
}
