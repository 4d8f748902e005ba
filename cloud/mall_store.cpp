#include "mall_store.h"

#include "store_connection.h"

bool initMallSchema(MysqlConnection& admin, std::string* error) {
  // The mall's tables are not the relay's business, so the relay's database
  // user has no rights on this database.
  return runSchema(admin,
                   {"CREATE DATABASE IF NOT EXISTS `mall` CHARACTER SET utf8mb4 COLLATE "
                    "utf8mb4_general_ci"},
                   error) &&
         SellerStore::createTables(admin, error) && MemberStore::createTables(admin, error) &&
         GoodsStore::createTables(admin, error) && OrderStore::createTables(admin, error);
}
