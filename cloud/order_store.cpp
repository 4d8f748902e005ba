#include "order_store.h"

#include "store_connection.h"

bool OrderStore::createTables(MysqlConnection& admin, std::string* error) {
  // Money is exact: DECIMAL, never a floating type.
  return runSchema(
      admin,
      {
          "CREATE TABLE IF NOT EXISTS `mall`.`orders` ("
          " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
          " `shop_id` INT NOT NULL,"
          " `order_sn` VARCHAR(32) NOT NULL,"
          " `consignee` VARCHAR(100) NOT NULL DEFAULT '',"
          " `tel` VARCHAR(50) NOT NULL DEFAULT '',"
          " `area` VARCHAR(100) NOT NULL DEFAULT '',"
          " `address` VARCHAR(255) NOT NULL DEFAULT '',"
          " `staff_id` INT NOT NULL DEFAULT 0,"
          " `status` TINYINT NOT NULL DEFAULT 0,"
          " `stop_request` TINYINT NOT NULL DEFAULT 0,"
          " `stop_dates` TEXT,"
          " UNIQUE KEY `shop_order` (`shop_id`, `order_sn`)"
          ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
          "CREATE TABLE IF NOT EXISTS `mall`.`order_line` ("
          " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
          " `order_id` INT NOT NULL,"
          " `goods_id` INT NOT NULL,"
          " `quantity` INT NOT NULL DEFAULT 0,"
          " `deposit` DECIMAL(12,2) NOT NULL DEFAULT 0,"
          " `first_date` DATE NULL,"
          " `last_date` DATE NULL,"
          " `buyer_id` INT NOT NULL DEFAULT 0,"
          " KEY `order_id` (`order_id`),"
          " CONSTRAINT `line_order` FOREIGN KEY (`order_id`) REFERENCES `orders` (`id`)"
          "   ON DELETE CASCADE"
          ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
      },
      error);
}
