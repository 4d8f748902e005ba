// The synchronisation between the station's cloud products and the goods of
// the local retail database, both ways. Uploading writes the goods that the
// cloud does not hold, or holds with another spec, unit or price, into the
// cloud table `product`; downloading writes every cached cloud product into
// the local table 商品资料. Both run in the foreground; relay and database
// failures are silent.
#pragma once

#include <string>
#include <vector>

#include "retail/goods_catalog.h"

class AppContext;
class RetailDatabase;

class ProductSync {
 public:
  // Works on app.retail() unless given another database.
  explicit ProductSync(AppContext& app);
  ProductSync(AppContext& app, RetailDatabase& db);

  struct Upload {
    int present = 0;   // already in the cloud as they are
    int updated = 0;   // a product of the same name got the good's spec, unit, price
    int inserted = 0;  // new products
  };
  // For every good in order: a cached product of the same name with the same
  // spec, unit and retail price texts means nothing to do; else the first
  // product of that name is updated; a good still not present is inserted.
  // The product cache is reloaded when anything was written.
  Upload uploadGoods(const std::vector<Goods>& goods);

  struct Download {
    int written = 0;  // goods added or brought up to date
    int skipped = 0;  // products without a name, or not written
  };
  // Every cached product in order: a local good of the same name takes its
  // spec, unit and price; otherwise a new good is inserted with the name's
  // pinyin code, the manufacturer code as barcode and the default supplier,
  // which is added to the suppliers when it is missing. The shared progress
  // counter follows the loop.
  Download downloadProducts();
  // What a synchronisation did, for the person who ran it.
  static std::string report(const Download& download);
  static std::string report(const Upload& upload, std::size_t goods);

  // The good's barcode as the cloud keeps it: "*" for none.
  static std::string cloudBarcode(const Goods& good);

 private:
  AppContext& app_;
  RetailDatabase& db_;
};
