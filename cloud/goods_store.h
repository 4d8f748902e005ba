// The shops' goods on the mall, in the database "mall": per shop, each
// goods item's number, name, price, state, deposit, place and up to six
// picture references. The goods endpoints are still to come; for now the
// store only owns its table, which init-schema creates.
#pragma once

#include <string>

class CloudContext;
class MysqlConnection;

class GoodsStore {
 public:
  explicit GoodsStore(CloudContext& ctx) : ctx_(ctx) {}

  // Creates the goods table; safe to run again.
  static bool createTables(MysqlConnection& admin, std::string* error);

 private:
  [[maybe_unused]] CloudContext& ctx_;
};
