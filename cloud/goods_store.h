// The shops' goods on the mall, in the database "mall": per shop, each
// goods item's number, name, price, state, deposit, place and up to six
// picture references ("images/shop<N>/<product>-<slot>.jpg"). The orders'
// lines name their goods by this id.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CloudContext;
class MysqlConnection;

struct MallGoodsItem {
  long id = 0;
  int shop = 0;
  std::string name;
  std::string price;    // the unit price, decimal text with at most two places
  std::string deposit;  // what a buyer pays online per portion and day
  bool onSale = true;
  std::string place;  // where the product comes from (the station's area)
  std::string productNo;
  int category = 0;
  std::array<std::string, 6> pictures;
};

class GoodsStore {
 public:
  explicit GoodsStore(CloudContext& ctx) : ctx_(ctx) {}

  // Creates the goods table, or adds what an older table lacks; safe to run
  // again.
  static bool createTables(MysqlConnection& admin, std::string* error);

  // The shop's goods by number; nothing when the database can't be read.
  std::optional<std::vector<MallGoodsItem>> list(int shop);
  // Stores a new goods item of item.shop; its number, 0 on failure.
  long add(const MallGoodsItem& item);
  // Deletes the shop's goods item: 1 when deleted, 0 when the shop has no
  // such item (another shop's number deletes nothing), -1 on failure.
  int remove(int shop, long id);
  // Any shop's goods item (the public goods page); nothing when there is
  // none or on failure.
  std::optional<MallGoodsItem> find(long id);
  // Takes a picture (file name "<product>-<slot>.jpg") out of the shop's
  // picture store: no goods item of the shop refers to it any more, and
  // its file is deleted. True when both are done (also when there was
  // nothing to take out); false on failure.
  bool removePicture(int shop, const std::string& name);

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

// A money amount as the goods table takes it: digits with at most two
// decimal places, up to ten digits before the point. An empty text is 0.
std::optional<std::string> goodsMoney(const std::string& text);
// The folder of a shop's pictures in the mall's picture store.
std::filesystem::path goodsPictureFolder(const CloudContext& ctx, int shop);
// A picture reference of the shop's own picture store, "images/shop<N>/" +
// product id + "-" + slot (1 to 6) + ".jpg", or empty.
bool isGoodsPictureReference(const std::string& reference, int shop);
// The file name part of a goods picture: product id (digits) + "-" + slot
// (1 to 6) + ".jpg".
bool isGoodsPictureName(const std::string& name);
