// The shops' goods on the mall, in the database "mall": per shop, each
// goods item's number, name, price, state, deposit, place and up to six
// picture references. The orders' lines name their goods by this id; the
// listing and editing pages of the goods are still to come.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CloudContext;
class MysqlConnection;

class GoodsStore {
 public:
  explicit GoodsStore(CloudContext& ctx) : ctx_(ctx) {}

  // Creates the goods table; safe to run again.
  static bool createTables(MysqlConnection& admin, std::string* error);

  struct Goods {
    long id = 0;
    std::string name;
    std::string price;  // decimal text, exact
  };
  // Adds a goods item to the shop (state 1, on sale); its id, 0 on failure.
  // The price is a decimal text with at most two places.
  long addGoods(int shopId, const std::string& name, const std::string& price);
  // The shop's goods, in the order they were added; nothing on failure.
  std::optional<std::vector<Goods>> shopGoods(int shopId);

 private:
  CloudContext& ctx_;
};
