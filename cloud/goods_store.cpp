#include "goods_store.h"

#include "data/relay_client.h"
#include "store_connection.h"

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
                   },
                   error);
}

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
  if (!c.run("INSERT INTO `goods` (`shop_id`,`name`,`price`,`state`) VALUES (" +
             std::to_string(shopId) + "," + c.q(name) + "," + price + ",1)") ||
      !c.run("SELECT LAST_INSERT_ID()", &rows) || rows.empty()) {
    return 0;
  }
  return storedNumber(rows[0][0]);
}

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
