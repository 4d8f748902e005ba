/*
 * Moves products between the cloud `product` table and the local retail database. uploadGoods
 * matches each local good against a snapshot of the product cache, first by name, then by spec,
 * unit and price. It counts matches, updates the first differing product of that name or inserts a
 * new one, and reloads the cache once if anything was written. downloadProducts writes every named
 * cached product into 商品资料 inside one transaction while advancing the progress counter. The report
 * functions turn either result into one summary line.
 */
#include "products/product_sync.h"

#include "data/numbers.h"
#include "data/relay_client.h"
#include "data/retail_database.h"
#include "retail/retail_text.h"
#include "retail/supplier_catalog.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "station/station_rows.h"

namespace {
constexpr const char* kDb = "hrdb";
}  // namespace

ProductSync::ProductSync(AppContext& app) : ProductSync(app, app.retail()) {}

ProductSync::ProductSync(AppContext& app, RetailDatabase& db) : app_(app), db_(db) {}

// The barcode fills the code part of `bz`, and an empty barcode becomes "*".
std::string ProductSync::cloudBarcode(const Goods& good) {
  return good.barcode.empty() ? "*" : good.barcode;
}

ProductSync::Upload ProductSync::uploadGoods(const std::vector<Goods>& goods) {
  Upload result;
  const auto products = app_.productCache().snapshot();
  for (const Goods& good : goods) {
    // present becomes true when an identical product is found or an update succeeds. After a
    // failed update the loop goes on, so the good is inserted as a new product unless a later
    // product of that name matches exactly.
    bool present = false;
    bool triedUpdate = false;
    for (const ProductRow& p : *products) {
      if (p.name != good.name) continue;
      // Prices are compared as text, so "5" and "5.00" count as different and lead to an update.
      if (p.spec == good.spec && p.com == good.unit && p.sales == good.price) {
        present = true;
        ++result.present;
        break;
      }
      // Only the first product of the name that differs is brought up to
      // date; a later one of the same name is left as it is.
      if (triedUpdate || !isDigits(p.id)) continue;
      triedUpdate = true;
      const std::string statement =
          "UPDATE `product` SET `spec` = " + sqlQuote(good.spec) +
          ", `com` = " + sqlQuote(good.unit) + ", `sales` = " + sqlQuote(good.price) +
          ", `bz` = " + sqlQuote(p.mallGoodsId + "|" + cloudBarcode(good)) + " WHERE " +
          station_rows::ownIdCondition(app_, "product", p.id) + "; ";
      if (app_.relay().execute(kDb, statement)) {
        present = true;
        ++result.updated;
        break;
      }
    }
    if (present) continue;
    const std::string statement =
        "INSERT INTO `product` (`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, "
        "`rice1`, `rice2`, `rice3`, `rice4`, `rice5`, `pym`, `bz`, `milkname`) VALUES (NULL, " +
        sqlQuote(good.name) + ", " + sqlQuote(good.spec) + ", " + sqlQuote(good.unit) + ", '0', " +
        sqlQuote(good.price) + ", '', '', '', '', '', '', '', " + sqlQuote(PinyinCode(good.name)) +
        ", " + sqlQuote("*|" + cloudBarcode(good)) + ", " + sqlQuote(app_.session().user) + "); ";
    if (app_.relay().execute(kDb, statement)) ++result.inserted;
  }
  // The cache is reloaded once, after all goods, and only if something was written. The snapshot
  // is not refreshed inside the loop, so several goods of one name in one call all compare against
  // the old rows.
  if (result.updated + result.inserted > 0) {
    loadProductCache(app_.relay(), app_.session().user, app_.productCache());
  }
  return result;
}

ProductSync::Download ProductSync::downloadProducts() {
  const auto products = app_.productCache().snapshot();
  ProgressCounter& progress = app_.progress();
  progress.start(static_cast<long>(products->size()));
  Download result;
  // written is a reference into the result, so the loop counts into it directly; it is reset below
  // if the commit fails.
  int& written = result.written;
  long number = 0;
  // One statement per product, committed together: a transaction per
  // statement made the disk wait 5,000 times, and a failure half-way leaves
  // the goods as they were instead of half-written.
  const bool inTransaction = db_.execute("BEGIN");
  // New goods name the default supplier: it must be one the supplier list
  // shows.
  if (!products->empty()) SupplierCatalog::ensureSupplier(db_, SupplierCatalog::kDefaultSupplier);
  for (const ProductRow& p : *products) {
    progress.set(++number);
    // An empty cache entry (a row the relay sent incomplete) has no name to
    // write.
    if (p.name.empty()) {
      ++result.skipped;
      continue;
    }
    // The cloud price is text; readNumber turns it into the number stored as 单价.
    const double price = num::readNumber(p.sales);
    // Goods are matched by name alone and an existing name is updated in place. When two cloud
    // products share a name, the later one's spec, unit and price remain.
    const bool known = !db_.query("select 1 from 商品资料 where 名称=? limit 1", {p.name}).empty();
    const bool ok = known
                        ? db_.execute("update 商品资料 set 规格=?,单位=?,单价=? where 名称=?",
                                      {p.spec, p.com, price, p.name})
                        : db_.execute(
                              "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values "
                              "(?,?,?,?,?,?,?)",
                              {p.name, p.spec, p.com, price, PinyinCode(p.name), p.manufacturerCode,
                               std::string(SupplierCatalog::kDefaultSupplier)});
    if (ok) {
      ++written;
    } else {
      ++result.skipped;
    }
  }
  // Without a transaction nothing is rolled back. When the commit fails, the rollback discards
  // every write, so all goods counted as written are moved to skipped.
  if (inTransaction && !db_.execute("COMMIT")) {
    db_.execute("ROLLBACK");
    result.skipped += result.written;
    result.written = 0;
  }
  return result;
}

std::string ProductSync::report(const Download& d) {
  return "导入 " + std::to_string(d.written) + " 个，跳过 " + std::to_string(d.skipped) + " 个";
}

std::string ProductSync::report(const Upload& u, std::size_t goods) {
  const int written = u.updated + u.inserted;
  // Skipped is the number of goods given minus those written, so it includes the ones already
  // present and any failed writes. Example: 10 goods with 3 updated, 2 inserted and 4 present give
  // "导入 5 个，跳过 5 个（其中 4 个云端已有）".
  const long skipped = static_cast<long>(goods) - written;
  return "导入 " + std::to_string(written) + " 个，跳过 " + std::to_string(skipped) + " 个（其中 " +
         std::to_string(u.present) + " 个云端已有）";
}
