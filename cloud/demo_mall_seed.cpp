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

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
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
