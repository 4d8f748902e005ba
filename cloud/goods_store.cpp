/*
 * Reads and writes the mall's goods rows through a StoreConnection that each method opens from the
 * shared context. Every full read selects kColumns and turns each row into an item with itemOf, so
 * the column order is fixed in one place. Writers check their price text before building SQL,
 * because prices go into the statement unquoted. Picture slots hold references
 * "images/shop<N>/<name>". removePicture clears every slot that holds such a reference and then
 * deletes the file under goodsPictureFolder. createTables has to have run before any of the other
 * methods.
 */
#include "goods_store.h"

#include "cloud_context.h"
#include "data/relay_client.h"
#include "store_connection.h"

namespace {

// The order here is what itemOf's indexes depend on: 0 id through 8 category, then 9 to 14 for
// pic1 to pic6.
constexpr const char* kColumns =
    "`id`,`shop_id`,`name`,`price`,`deposit`,`state`,`place`,`pro_no`,`category`,"
    "`pic1`,`pic2`,`pic3`,`pic4`,`pic5`,`pic6`";

// A NULL column falls back to a default: an empty text, "0.00" for the money fields, and not on
// sale.
MallGoodsItem itemOf(const MysqlConnection::Row& r) {
  MallGoodsItem g;
  g.id = storedNumber(r[0]);
  g.shop = static_cast<int>(storedNumber(r[1]));
  g.name = r[2].value_or("");
  g.price = r[3].value_or("0.00");
  g.deposit = r[4].value_or("0.00");
  // Only a state of exactly "1" counts as on sale.
  g.onSale = r[5].value_or("0") == "1";
  g.place = r[6].value_or("");
  g.productNo = r[7].value_or("");
  g.category = static_cast<int>(storedNumber(r[8]));
  // The six picture slots read r[9] to r[14].
  for (std::size_t i = 0; i < g.pictures.size(); ++i) g.pictures[i] = r[9 + i].value_or("");
  return g;
}

}  // namespace

// CREATE ... IF NOT EXISTS followed by ADD COLUMN IF NOT EXISTS lets an older table gain pro_no
// and category while a rerun changes nothing. The ALTER must come second, since it needs the
// table.
bool GoodsStore::createTables(MysqlConnection& admin, std::string* error) {
  // Money is exact: DECIMAL, never a floating type.
  return runSchema(admin,
                   {
                       "CREATE TABLE IF NOT EXISTS `mall`.`goods` ("
                       " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `shop_id` INT NOT NULL,"
                       " `name` VARCHAR(200) NOT NULL DEFAULT '',"
                       " `price` DECIMAL(12,2) NOT NULL DEFAULT 0,"
                       " `state` TINYINT NOT NULL DEFAULT 0,"
                       " `deposit` DECIMAL(12,2) NOT NULL DEFAULT 0,"
                       " `place` VARCHAR(100) NOT NULL DEFAULT '',"
                       " `pic1` VARCHAR(255) NOT NULL DEFAULT '',"
                       " `pic2` VARCHAR(255) NOT NULL DEFAULT '',"
                       " `pic3` VARCHAR(255) NOT NULL DEFAULT '',"
                       " `pic4` VARCHAR(255) NOT NULL DEFAULT '',"
                       " `pic5` VARCHAR(255) NOT NULL DEFAULT '',"
                       " `pic6` VARCHAR(255) NOT NULL DEFAULT '',"
                       " KEY `shop_id` (`shop_id`)"
                       ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
                       // What the goods form sends besides: the maker's product
                       // number and the category of the form's address.
                       "ALTER TABLE `mall`.`goods`"
                       " ADD COLUMN IF NOT EXISTS `pro_no` VARCHAR(60) NOT NULL DEFAULT '',"
                       " ADD COLUMN IF NOT EXISTS `category` INT NOT NULL DEFAULT 0",
                   },
                   error);
}

// The shop number goes in as an integer, so it needs no quoting. A shop with no goods gives an
// empty list; only a failed query gives nothing.
std::optional<std::vector<MallGoodsItem>> GoodsStore::list(int shop) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run(std::string("SELECT ") + kColumns +
                 " FROM `goods` WHERE `shop_id`=" + std::to_string(shop) + " ORDER BY `id`",
             &rows)) {
    return std::nullopt;
  }
  std::vector<MallGoodsItem> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(itemOf(r));
  return out;
}

long GoodsStore::add(const MallGoodsItem& g) {
  // Price and deposit are inserted unquoted, so they must pass goodsMoney first. For example,
  // "12.5" stays as it is, "" becomes "0", and "1.234" fails, which makes add return 0.
  const auto price = goodsMoney(g.price), deposit = goodsMoney(g.deposit);
  if (g.shop <= 0 || !price || !deposit) return 0;
  StoreConnection c(ctx_);
  std::string sql =
      "INSERT INTO `goods` (`shop_id`,`name`,`price`,`deposit`,`state`,`place`,`pro_no`,"
      "`category`,`pic1`,`pic2`,`pic3`,`pic4`,`pic5`,`pic6`) VALUES (" +
      std::to_string(g.shop) + "," + c.q(g.name) + "," + *price + "," + *deposit + "," +
      (g.onSale ? "1" : "0") + "," + c.q(g.place) + "," + c.q(g.productNo) + "," +
      std::to_string(g.category);
  // The six pictures are appended in slot order, matching pic1 to pic6 in the column list.
  for (const std::string& p : g.pictures) sql += "," + c.q(p);
  sql += ")";
  std::vector<MysqlConnection::Row> rows;
  // The same connection: LAST_INSERT_ID is the id of this insert.
  if (!c.run(sql) || !c.run("SELECT LAST_INSERT_ID()", &rows) || rows.empty()) return 0;
  return storedNumber(rows[0][0]);
}

// Putting the shop in the WHERE clause means another shop's id matches no row and returns 0, which
// is kept apart from -1 for a failed query.
int GoodsStore::remove(int shop, long id) {
  StoreConnection c(ctx_);
  unsigned long long affected = 0;
  if (!c.run("DELETE FROM `goods` WHERE `id`=" + std::to_string(id) +
                 " AND `shop_id`=" + std::to_string(shop),
             nullptr, &affected)) {
    return -1;
  }
  return affected > 0 ? 1 : 0;
}

// Not filtered by shop: any id is found.
std::optional<MallGoodsItem> GoodsStore::find(long id) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run(std::string("SELECT ") + kColumns + " FROM `goods` WHERE `id`=" + std::to_string(id),
             &rows) ||
      rows.empty()) {
    return std::nullopt;
  }
  return itemOf(rows[0]);
}

// For example, shop 8 and "1001-2.jpg" give the reference "images/shop8/1001-2.jpg". The name
// check comes first, so no quote or slash can reach the SQL or the file path.
bool GoodsStore::removePicture(int shop, const std::string& name) {
  if (shop <= 0 || !isGoodsPictureName(name)) return false;
  const std::string reference = "images/shop" + std::to_string(shop) + "/" + name;
  StoreConnection c(ctx_);
  // Each slot is cleared by its own UPDATE; a failure partway returns false, and the slots already
  // cleared stay cleared.
  for (int slot = 1; slot <= 6; ++slot) {
    const std::string column = "`pic" + std::to_string(slot) + "`";
    if (!c.run("UPDATE `goods` SET " + column + "='' WHERE `shop_id`=" + std::to_string(shop) +
               " AND " + column + "=" + c.q(reference))) {
      return false;
    }
  }
  // With no mall folder configured, only the database part is done.
  if (ctx_.config().mallDir.empty()) return true;
  std::error_code ec;
  // A file that is already gone sets no error code, so it still counts as success.
  std::filesystem::remove(goodsPictureFolder(ctx_, shop) / name, ec);
  return !ec;
}

// Gives <mallDir>/public/uploads/images/shop<N>, which ends in the same "images/shop<N>" as the
// stored references.
std::filesystem::path goodsPictureFolder(const CloudContext& ctx, int shop) {
  return std::filesystem::path(ctx.config().mallDir) / "public" / "uploads" / "images" /
         ("shop" + std::to_string(shop));
}

// The text is split at its first point. The whole part must be 1 to 10 digits, and a fraction, if
// there is a point, must be 1 or 2 digits. "5." fails, and "1.2.3" fails because "2.3" is not all
// digits. The text is returned unchanged, so "007.50" stays "007.50".
std::optional<std::string> goodsMoney(const std::string& text) {
  if (text.empty()) return std::string("0");
  const auto dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string part = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (!isDigits(whole) || whole.size() > 10) return std::nullopt;
  if (dot != std::string::npos && (part.empty() || part.size() > 2 || !isDigits(part))) {
    return std::nullopt;
  }
  return text;
}

bool isGoodsPictureName(const std::string& name) {
  // digits, "-", one slot digit 1..6, ".jpg"
  static const std::string kSuffix = ".jpg";
  // At least 7 characters means at least one character before "-<slot>.jpg", which also keeps
  // stem[stem.size() - 2] inside the string. At most 30 allows up to 24 digits.
  if (name.size() < 7 || name.size() > 30) return false;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  const std::string stem = name.substr(0, name.size() - kSuffix.size());
  const char slot = stem.back();
  return stem[stem.size() - 2] == '-' && slot >= '1' && slot <= '6' &&
         isDigits(std::string_view(stem).substr(0, stem.size() - 2));
}

bool isGoodsPictureReference(const std::string& reference, int shop) {
  // An empty reference stands for an empty slot and is accepted.
  if (reference.empty()) return true;
  const std::string prefix = "images/shop" + std::to_string(shop) + "/";
  return reference.rfind(prefix, 0) == 0 && isGoodsPictureName(reference.substr(prefix.size()));
}

// This check is inline and stricter than goodsMoney: at most 9 whole digits and 0 to 2 fraction
// digits. "12.50" passes; "12.505" fails.
long GoodsStore::addGoods(int shopId, const std::string& name, const std::string& price) {
  const auto dot = price.find('.');
  const std::string whole = price.substr(0, dot);
  const std::string frac = dot == std::string::npos ? std::string() : price.substr(dot + 1);
  if (shopId <= 0 || name.empty() || name.size() > 200 || !isDigits(whole) || whole.size() > 9 ||
      frac.size() > 2 || (!frac.empty() && !isDigits(frac))) {
    return 0;
  }
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  // Only shop, name, price and state 1 are set; deposit, place and pictures take the table's
  // defaults.
  if (!c.run("INSERT INTO `goods` (`shop_id`,`name`,`price`,`state`) VALUES (" +
             std::to_string(shopId) + "," + c.q(name) + "," + price + ",1)") ||
      !c.run("SELECT LAST_INSERT_ID()", &rows) || rows.empty()) {
    return 0;
  }
  return storedNumber(rows[0][0]);
}

// Prices come back as the stored text, with NULL read as "".
std::optional<std::vector<GoodsStore::Goods>> GoodsStore::shopGoods(int shopId) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `id`,`name`,`price` FROM `goods` WHERE `shop_id`=" + std::to_string(shopId) +
                 " ORDER BY `id`",
             &rows)) {
    return std::nullopt;
  }
  std::vector<Goods> out;
  for (const auto& r : rows)
    out.push_back({storedNumber(r[0]), r[1].value_or(""), r[2].value_or("")});
  return out;
}
