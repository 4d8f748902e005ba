// Stock in and out: each product's total received (`tockr`) and total issued
// (`tockc`) in its cloud row, the stock being the difference. The list
// "超级列表框1" shows the loaded products with their totals; a receipt or an
// issue is entered per product and stays in the list until "保存到服务器".
//
// Columns: 0 product id, 1 name, 2 received and 3 issued (entered since the
// list was filled or last saved), 4 date and 5 who of the last entry,
// 6 received and 7 issued total as last known, 8 stock (6 - 7), 9 "真" once
// the row was saved.
//
// A save changes the totals relative to what the cloud holds
// ("`tockr`=`tockr`+n"), so a receipt saved, the list loaded again and
// another saved never loses the first, and two workstations saving the same
// product both count. After a product was stored its totals are read back,
// its entries folded into them and cleared, and the product cache follows;
// a product that was not stored keeps its entries and is named. A save whose
// reply never came is judged by reading the totals again (see saveEntry):
// one that may have been stored is named as such and keeps no entries.
//
// Every count is bounded where it enters: a typed entry from 1 to
// kMostAtOnce, a total read from the cloud within counts::kMostTotal (a
// product whose totals are beyond it is left out of the list and named, and
// a save that would pass it is refused), so no sum here can overflow.
#pragma once

#include <string>
#include <vector>

#include "data/text_grid.h"
#include "station/report.h"

class AppContext;

class StockBook {
 public:
  enum Column {
    kId = 0,
    kName = 1,
    kIn = 2,
    kOut = 3,
    kDate = 4,
    kBy = 5,
    kTotalIn = 6,
    kTotalOut = 7,
    kStock = 8,
    kSaved = 9,
    kColumns = 10,
  };
  enum class Kind { Receipt, Issue };

  static constexpr const char* kAskSave = "所有数据录完后再保存！确定要保存吗？";
  static constexpr long long kMostAtOnce = 999999;

  explicit StockBook(AppContext& app);

  TextGrid& list() { return list_; }
  // LoadStockList: one row per product of the cache, in its order, with
  // the entries not saved yet kept on their products. False (the list as it
  // was) when the cache has no product.
  bool load();
  // The totals as the cloud holds them now (other workstations' saves
  // included): the product cache is read again, then load(). A failed read
  // is said, and the list is filled from the cache as it was.
  bool refresh();
  // The two labels for a row: its name, and "库存：" + stock with the
  // entries not yet saved.
  std::string nameLabel(int row) const;
  std::string stockLabel(int row) const;
  // "产品入库" / "产品出库".
  static const char* caption(Kind kind);
  // The row an entry goes to: the current one, or -1 after saying that a
  // product must be chosen first.
  int rowForEntry(Kind kind);
  // EnterStock's "确定": the typed quantity into the row. It must be a whole
  // number from 1 to 999999; an issue beyond the stock is asked about. False
  // (nothing changed) when refused.
  bool enter(Kind kind, int row, const std::string& quantity);
  // Takes back the entries of a row that were not saved yet (typed against
  // the wrong product), after asking. False when there was nothing to take
  // back or the user said no.
  bool takeBack(int row);
  // The list as a report to print or export: company + "库存表", today, each
  // product's totals and stock as last read, with the row "合计"; entries not
  // saved yet are named under the table, not counted in it.
  Report report() const;
  // SaveStock: asks, stores every row with entries (with progress, and a
  // stop between two products that leaves the rest as typed), says how many
  // were stored since start-up and names the products that were not.
  void save();
  // Rows stored since this book was made (the page lives for the run).
  int savedCount() const { return savedCount_; }

 private:
  enum class Saved { Stored, NotStored, Unknown };
  // Stores one product's entries relative to the cloud's totals, then folds
  // them into its row (found by id) and the cache. A write whose reply never
  // came is judged by the totals read again against those read right before
  // it: NotStored keeps the entries; Unknown (another workstation changed
  // them meanwhile, or they could not be read again) takes the entries out
  // of the row, so a second save does not count them twice. *why says what
  // went wrong.
  Saved saveEntry(const std::string& id, const std::string& name, const std::string& in,
                  const std::string& out, std::vector<std::string>* unlogged, std::string* why);
  void updateCache(const std::string& id, const std::string& in, const std::string& out);

  AppContext& app_;
  TextGrid list_;
  int savedCount_ = 0;
};
