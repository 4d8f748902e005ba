#include "demo_mall_seed.h"

#include <filesystem>
#include <vector>

#include "cloud_context.h"
#include "data/atomic_file.h"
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
  if (!c.run("SELECT `id`,`name`,`sales` FROM `product` WHERE `milkname`='" +
                 c.escape(demo.user) + "' ORDER BY `id` LIMIT " + std::to_string(kMallGoods),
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

}  // namespace

bool seedDemoMall(CloudContext& ctx, const DemoAccount& demo, std::string* error) {
  MallStores store(ctx);
  const int shop = store.sellers.putSeller(demo.user, demo.password, kDemoShopId, error);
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
  if (!c.run("SELECT `name`,`tel` FROM `staff` WHERE `post`='配送员' AND `milkuser`=" +
                 q(demo.user) + " ORDER BY `id` LIMIT " + std::to_string(kRegisteredStaff),
             &rows)) {
    return fail(error, c.error());
  }
  const std::string digest = text::md5Hex(ctx.config().deployment.initialStaffPassword);
  for (const auto& r : rows) {
    MallMember m;
    m.username = r[1].value_or("");
    m.nickname = r[0].value_or("");
    m.salt = "Hl8x2q";
    m.password = digest;
    m.milkstation = shop;
    m.milkstaff = true;
    if (store.members.registerMember(m) == 0) return fail(error, "cannot register mall member");
  }

  if (!seedDemoGoods(ctx, store, c, demo, shop, error)) return false;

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
