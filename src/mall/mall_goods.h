// The shop's goods on the mall (page 6, "B2C商城商品"): the grid
// "商品管理高级表格" with one row per goods item, the upload of the station's
// products the mall does not carry yet, the link of each product to its
// goods (the first part of the product's `bz`), and the menu "商品处理"
// (delete, preview, pictures, export).
//
// A product is on the mall when its goods number is one the list shows, or
// when a listed goods item has its name. "保存商品ID" links each product
// without a listed goods number: to the goods item the upload created for it
// (the mall answers the new number, so two products of one name uploaded
// together keep their own goods), else to the listed goods item of the same
// name, which also links goods put on the mall by other means. When names
// repeat (several goods or several products of one name, or goods another
// product carries already) the proposed links are shown for confirmation.
// Links are written to the cloud in batches and the product cache follows
// only what the relay stored; a link of an upload not yet stored stays
// pending in a file of the station folder, across restarts, until
// "保存商品ID" stores it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/text_grid.h"
#include "station/caches.h"
#include "station/report.h"

class AppContext;

class MallGoods {
 public:
  // Columns of the grid.
  static constexpr int kNumber = 0, kName = 1, kPrice = 2, kDeposit = 3, kState = 4, kPlace = 5;
  static constexpr int kColumns = 6;

  // How the last read of the goods list ended.
  enum class ListRead {
    Listed,     // the grid holds the mall's goods
    Failed,     // no answer, or an error status
    SignedOut,  // the mall answered its sign-in page: the session ran out
    Malformed,  // items not in whole groups of six, or a goods number not digits
  };

  // A link of a product to its goods item.
  struct Link {
    std::string productId;
    std::string goodsId;
    std::string manufacturerCode;
  };

  // What an upload run did.
  struct UploadRun {
    int added = 0;
    bool stopped = false;                     // a goods item was refused: the run ended there
    int notTried = 0;                         // products left when the user stopped the run
    std::vector<std::string> failedPictures;  // "品名 图片n" of every slot not uploaded
    std::vector<std::string> unlinked;        // goods added without a number in the answer
  };

  enum class SaveResult { Refused, Nothing, Saved, Failed };

  explicit MallGoods(AppContext& app);

  TextGrid& grid() { return grid_; }
  const TextGrid& grid() const { return grid_; }
  // The header row: "B2C编号", "品名", "单价", "定金", "状态", "产品所在地"
  // ("定金" over the fourth item, the deposit, and "状态" over the sale
  // state), with "品名" 240 pixels wide.
  static void setUpHeader(TextGrid& grid);

  // The click on "查询": the list, then, for a manager, the offer to upload
  // the products the mall does not carry, and the upload on Yes. No offer
  // follows a list that was not read.
  void query();
  // The goods list alone, into the grid; a failure empties the grid and says
  // what went wrong.
  ListRead refresh();
  ListRead lastRead() const { return lastRead_; }
  // The foot line: "B2C商城上架商品" + listed goods + "条", or what failed.
  const std::string& statusText() const { return status_; }

  // The cached products whose goods number (or pending link) is not one of
  // the listed goods and whose name no listed goods item has, in cache
  // order. Empty unless the list was read.
  std::vector<ProductRow> productsNotOnMall();
  // Puts the products on the mall, each with the pictures of its slot files
  // that exist; then the list again, the links, and "新增" + n + "个商品！".
  // Progress shows product n of m; the user may stop between two products
  // (the rest is offered again at the next "查询").
  UploadRun uploadProducts(const std::vector<ProductRow>& products);

  // "保存商品ID": links every product that has no valid link yet, to its
  // pending goods item when the list shows it, else to the listed goods of
  // its name (asking when names repeat), and stores the links with
  // progress (links n of m); by the button it may be stopped between two
  // statements (the rest stays pending).
  // After an upload (byButton false) it says nothing when there is nothing
  // to store.
  SaveResult saveGoodsNumbers(bool byButton = true);
  // The links of uploaded goods not stored yet: product id -> goods number.
  const std::map<std::string, std::string>& pendingLinks();
  // Records that the mall created goods item `goodsId` for the product (the
  // upload does, from the mall's answer); "保存商品ID" stores it.
  void rememberCreatedGoods(const std::string& productId, const std::string& goodsId);
  // The file of the pending links: station folder + "/mall_goods_links.txt",
  // one link a line: account, product id and goods number, tab-separated.
  std::string pendingFile() const;

  // "删除" on a grid row (0 or less: none selected): asks, deletes the goods
  // item on the mall by its number, then lists again (without the offer).
  bool removeGoods(int row);
  // "预览": the goods page's address, or nothing (with the message) when no
  // row is selected.
  std::optional<std::string> previewAddress(int row);
  // "图片管理": the product of the selected goods item, or nothing after the
  // message (no right, no row, no product linked to the goods).
  std::optional<ProductRow> picturesProduct(int row);
  // "导出EXCEL": the workbook's title (company name + "B2C商城产品") and
  // today's date.
  ReportHeading exportHeading() const;

  // The goods form of a product, each value percent-encoded as UTF-8 so that
  // "&", "=", "+", "%" and "#" arrive as typed; `pictures` are the slots'
  // references, empty where a slot has none.
  static std::string goodsForm(const ProductRow& product, const std::string& area,
                               const std::array<std::string, 6>& pictures);
  // A sale price as the mall takes it: yuan with at most two decimals.
  static std::string mallPrice(const std::string& sales);
  // The UPDATE statements of the links, several links each, every statement
  // within `budget` bytes (the relay carries a command in its address).
  static std::vector<std::string> linkStatements(const std::string& account,
                                                 const std::vector<Link>& links,
                                                 std::size_t budget = 3000);
  // The goods number in an answer "新增成功<br />N"; empty when there is none.
  static std::string addedGoodsNumber(const std::string& answer);

  static constexpr const char* kOfferQuestion = "您有新产品，是否上传本地数据到B2C商城？";
  static constexpr const char* kOfferTitle = "B2B商城提示";

 private:
  struct LinkBatch {
    std::string statement;
    std::vector<Link> links;
  };
  static std::vector<LinkBatch> linkBatches(const std::string& account,
                                            const std::vector<Link>& links,
                                            std::size_t budget = 3000);
  bool isListed(const std::string& goodsId) const;
  // The signed-in account's pending links from their file (once per
  // account), and the file written anew from pending_ with the other
  // accounts' lines kept; a failed write is said.
  void loadPending();
  bool storePending();
  // The links by name for products that have neither a listed goods number
  // nor a listed pending link; nothing on a "No" to a question.
  std::vector<Link> linksByName(const std::vector<ProductRow>& products);
  // Writes the links, stopping between two statements when `stoppable` and
  // asked to; returns how many were stored.
  std::size_t storeLinks(const std::vector<Link>& links, bool stoppable, bool* stopped);

  AppContext& app_;
  TextGrid grid_;
  ListRead lastRead_ = ListRead::Failed;
  std::string status_;
  std::map<std::string, std::string> pending_;  // product id -> goods number
  std::string pendingAccount_;                  // whose links pending_ holds
  bool pendingLoaded_ = false;
};
