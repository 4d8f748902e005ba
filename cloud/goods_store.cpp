#include "goods_store.h"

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
