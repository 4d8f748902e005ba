/*
 * Reads the shop's goods list from the mall into the grid, uploads the station's products the mall
 * lacks, and links products to goods numbers in the cloud. refresh() sets grid_ and lastRead_, and
 * isListed, productsNotOnMall, linksByName and the menu calls rely on them: nothing counts as
 * listed unless the last read succeeded. uploadProducts sends each product's pictures and goods
 * form, keeps every returned number in pending_ and on disk, then lists again and calls
 * saveGoodsNumbers(false). saveGoodsNumbers gathers pending links the list confirms plus links by
 * name, and storeLinks writes them in batches. loadPending must run before pending_ is used,
 * because it switches to the signed-in account's links.
 */
#include "mall/mall_goods.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "data/atomic_file.h"
#include "data/day_time.h"
#include "data/http_access.h"
#include "data/numbers.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/station_rows.h"

namespace {

// The goods list puts this after every item. addedGoodsNumber also skips it after the success
// marker; its six bytes are the substr(6) there.
constexpr const char* kItemEnd = "<br />";
// The success marker of an add. An answer without it ends the upload run.
constexpr const char* kAdded = "新增成功";

std::string withoutTrailingSlash(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Puts newlines between lines, with none after the last. The separator depends on whether out is
// still empty, so leading empty lines add nothing.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// A line of the pending links' file.
struct LinkLine {
  // One tab-separated line of the pending file, in file order: account, product id, goods number.
  std::string account, productId, goodsId;
};

// A missing or unreadable file yields no lines. Only lines of exactly three fields, with a
// non-empty account and digit ids, are kept. Other lines are dropped silently, so storePending,
// which rewrites the file from this, drops them too.
std::vector<LinkLine> readLinkLines(const std::string& path) {
  std::vector<LinkLine> out;
  const auto bytes = files::readWhole(path);
  if (!bytes) return out;
  for (const std::string& line : text::splitNonEmpty(*bytes, "\n")) {
    const auto f = text::splitKeepEmpty(line, "\t");
    if (f.size() == 3 && !f[0].empty() && isDigits(f[1]) && isDigits(f[2])) {
      out.push_back({f[0], f[1], f[2]});
    }
  }
  return out;
}

}  // namespace

// The grid gets its header row as soon as the object exists.
MallGoods::MallGoods(AppContext& app) : app_(app) { setUpHeader(grid_); }

void MallGoods::setUpHeader(TextGrid& grid) {
  grid.setHeaders({"B2C编号", "品名", "单价", "定金", "状态", "产品所在地"});
  grid.setColumnWidth(kName, 240);
}

// ---- the list --------------------------------------------------------------

MallGoods::ListRead MallGoods::refresh() {
  // The client is built on every call from the current mall base and mall session.
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  HttpReply reply;
  // The UTF-8 answer is converted to local text before parsing. Grid cells are then compared with
  // product names, which are local text (goodsForm converts them back to UTF-8).
  const std::string answer = text::utf8ToLocal(client.goodsIndex(&reply));
  // The grid is cut to its header row first, so every failure below leaves it empty.
  grid_.setRowCount(1);
  // Records how the read ended and the foot text, shows the message, and hands the result back to
  // the caller.
  auto failed = [&](ListRead read, const std::string& status, const std::string& message) {
    lastRead_ = read;
    status_ = status;
    app_.prompts().message(message);
    return read;
  };
  // A network failure also shows up here as a status other than 200.
  if (reply.statusCode != 200) {
    return failed(ListRead::Failed, "没有读到商城商品",
                  "没有读到B2C商城的商品列表（" + reply.status + "），请检查网络后再查询");
  }
  if (MallClient::isSignInPage(answer)) {
    return failed(ListRead::SignedOut, "商城登录已过期",
                  "B2C商城的登录已过期，请重新登录商城后再查询");
  }
  // Items are kept even when empty (a goods item without a place is still
  // six items); only the break after the last item ends nothing.
  std::vector<std::string> items;
  // An empty answer gives no items at all, rather than one empty item.
  if (!answer.empty()) items = text::splitKeepEmpty(answer, kItemEnd);
  if (!items.empty() && items.back().empty()) items.pop_back();
  // Each goods item is six items, and each group's first item, the goods number, must be digits.
  // For example, 12 items with digit numbers at 0 and 6 give two rows, while 13 items fail as
  // Malformed.
  bool whole = items.size() % kColumns == 0;
  for (std::size_t i = 0; whole && i < items.size(); i += kColumns) {
    whole = isDigits(items[i]);
  }
  if (!whole) {
    return failed(ListRead::Malformed, "商城商品列表有误", "B2C商城的商品列表格式有误，没有显示");
  }
  for (std::size_t i = 0; i < items.size(); i += kColumns) {
    // Only a sale state of "1" shows as 在售; any other value shows 停售.
    grid_.addRow({items[i], items[i + 1], items[i + 2], items[i + 3],
                  items[i + 4] == "1" ? "在售" : "停售", items[i + 5]});
  }
  lastRead_ = ListRead::Listed;
  status_ = "B2C商城上架商品" + std::to_string(grid_.dataRowCount()) + "条";
  return lastRead_;
}

// True only after a successful read and only for a digit number in the number column. findRow
// gives less than 1 when the number is absent, so an empty or stale link never counts as listed.
bool MallGoods::isListed(const std::string& goodsId) const {
  if (lastRead_ != ListRead::Listed || !isDigits(goodsId)) return false;
  return grid_.findRow(kNumber, goodsId) >= 1;
}

std::vector<ProductRow> MallGoods::productsNotOnMall() {
  std::vector<ProductRow> out;
  if (lastRead_ != ListRead::Listed) return out;
  // Pending links are loaded first: a product whose uploaded goods is not yet stored still counts
  // as on the mall.
  loadPending();
  std::set<std::string> listedNames;
  for (int r = 1; r <= grid_.dataRowCount(); ++r) listedNames.insert(grid_.cell(r, kName));
  const auto products = app_.productCache().snapshot();
  for (const ProductRow& p : *products) {
    if (isListed(p.mallGoodsId)) continue;
    const auto pending = pending_.find(p.id);
    if (pending != pending_.end() && isListed(pending->second)) continue;
    // Goods of its name are its goods: "保存商品ID" links them, and another
    // upload would put a second goods item of that name on the shop.
    if (listedNames.count(p.name)) continue;
    out.push_back(p);
  }
  return out;
}

void MallGoods::query() {
  if (refresh() != ListRead::Listed) return;
  // The upload changes the shop: only those who run the station are offered it.
  if (!mayDo(app_.session().role, Duty::ManageMallGoods)) return;
  const std::vector<ProductRow> fresh = productsNotOnMall();
  if (fresh.empty()) return;
  // No and Cancel both end here without an upload.
  if (app_.prompts().yesNoCancel(kOfferQuestion, kOfferTitle) != Prompts::Answer::Yes) return;
  uploadProducts(fresh);
}

// ---- the upload ------------------------------------------------------------

std::string MallGoods::mallPrice(const std::string& sales) {
  // Text that is already up to ten digits, optionally followed by one or two decimal digits, is
  // returned as typed, so "12.5" stays "12.5". Anything else is read as a number and rounded to
  // fen.
  const std::string t = text::trim(sales);
  const auto dot = t.find('.');
  const std::string whole = t.substr(0, dot);
  const std::string part = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  if (isDigits(whole) && whole.size() <= 10 &&
      (dot == std::string::npos || (!part.empty() && part.size() <= 2 && isDigits(part)))) {
    return t;
  }
  const double value = num::readNumber(t);
  // The negated comparison also catches a NaN. Zero, negative values and values above 1e10 all
  // give "0".
  if (!(value > 0) || value > 1e10) return "0";
  const long long fen = std::llround(value * 100);
  // Cents are padded to two digits: "3.456" gives 345.6, then 346 fen, then "3.46"; 305 fen gives
  // "3.05".
  std::string cents = std::to_string(fen % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return std::to_string(fen / 100) + "." + cents;
}

// Each value goes through localToUtf8, then queryValue. The first picture is also the main image.
// All six gallery entries are sent, and an empty slot is sent with an empty value. The remaining
// fields are fixed: the price is 0.01, and market_price is the product's sale price.
std::string MallGoods::goodsForm(const ProductRow& product, const std::string& area,
                                 const std::array<std::string, 6>& pictures) {
  auto v = [](const std::string& value) {
    return MallClient::queryValue(text::localToUtf8(value));
  };
  std::string form = "image=" + v(pictures[0]) + "&type=1&name=" + v(product.name) +
                     "&sale_count=226&pro_no=&location=" + v(area) +
                     "&market_price=" + v(mallPrice(product.sales)) +
                     "&price=0.01&points=&pay_points=&sale_price=&sale_buy_limit=1"
                     "&sale_start_time=&sale_end_time=&pt_price=&pt_limit_num=1&pt_tuan_num=2"
                     "&pt_limit_time=24&kj_top_price=&kj_low_price=&kj_limit_time="
                     "&kj_cut_low_num=&kj_cut_top_num=&quantity=9999999&minimum=1&subtract=1"
                     "&shipping=1&free_shipping=0&weight=200&weight_class_id=1&length=&width="
                     "&height&length_class_id=1&status=1&sort_order="
                     "&goods_description[summary]=&goods_description[meta_description]="
                     "&goods_description[meta_keyword]=&goods_description[description]="
                     "&category=3";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    form += "&gallery[0-" + std::to_string(i) + "][image]=" + v(pictures[i]);
  }
  return form;
}

// Takes the digits right after the marker, skipping blanks and one "<br />": "新增成功<br /> 1234x"
// gives "1234". No digits, or more than nine, gives an empty result, and the upload then reports
// the goods as unlinked.
std::string MallGoods::addedGoodsNumber(const std::string& answer) {
  const auto at = answer.find(kAdded);
  if (at == std::string::npos) return {};
  std::string rest = text::trim(answer.substr(at + std::string(kAdded).size()));
  if (rest.rfind(kItemEnd, 0) == 0) rest = text::trim(rest.substr(6));
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n == 0 || n > 9) return {};
  return rest.substr(0, n);
}

MallGoods::UploadRun MallGoods::uploadProducts(const std::vector<ProductRow>& products) {
  UploadRun run;
  Prompts& prompts = app_.prompts();
  // The shop id is required, because both the upload address and the picture references carry it.
  if (!app_.mall().shopIdValid()) {
    prompts.message("商城未开通或未登录");
    return run;
  }
  const std::string shop = app_.mall().shopId();
  const std::string cookie = app_.mall().cookie();
  const std::string base = withoutTrailingSlash(app_.deployment().mallBase);
  const std::string uploadUrl = base + "/upload.php?shop=shop" + shop;
  const std::string area = app_.session().workhoursPiece(7);
  MallClient client(app_.http(), base, app_.mall());
  // Loaded before pending_ is written, so storePending keeps this account's earlier links instead
  // of writing only this run's.
  loadPending();
  {
    // The braces bound the progress Run, so its window is gone before the messages below.
    ProgressCounter& progress = app_.progress();
    // A product is added whole or not at all; between two products the run
    // may stop, and the next "查询" offers the rest again.
    ProgressCounter::Run step(progress, static_cast<long>(products.size()), "正在上传商品到商城",
                              /*stoppable=*/true);
    for (std::size_t i = 0; i < products.size(); ++i) {
      const ProductRow& p = products[i];
      // The stop is checked before each product, and notTried counts this product and the rest:
      // with 10 products and a stop seen at i = 3, 7 are not tried.
      if (progress.stopRequested()) {
        run.notTried = static_cast<int>(products.size() - i);
        break;
      }
      progress.set(static_cast<long>(i + 1), "正在上传：" + p.name);
      // Picture files are named by the product id; an id that is no number
      // names no file of ours.
      if (!isDigits(p.id)) continue;
      std::array<std::string, 6> pictures;
      // Slots 1 to 6 fill array indexes 0 to 5. A slot without a file stays empty and is not
      // counted as failed.
      for (int slot = 1; slot <= 6; ++slot) {
        const std::string name = p.id + "-" + std::to_string(slot) + ".jpg";
        const std::string path = app_.stationFolder() + "/image/" + name;
        std::error_code ec;
        // The error_code overload makes an unreadable path count as a missing file instead of
        // throwing.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        const auto bytes = files::readWhole(path);
        if (bytes && MallClient::uploadPicture(app_.http(), uploadUrl, cookie, name, *bytes)) {
          // The reference the form sends, e.g. "images/shop<shop>/<id>-<slot>.jpg".
          pictures[slot - 1] = "images/shop" + shop + "/" + name;
        } else {
          // The goods item must not point at a picture the mall doesn't have.
          run.failedPictures.push_back(p.name + " 图片" + std::to_string(slot));
        }
      }
      HttpReply reply;
      const std::string answer =
          text::utf8ToLocal(client.addGoods(goodsForm(p, area, pictures), &reply));
      // A refused goods item ends the run. Products after it are neither tried nor counted in
      // notTried.
      if (reply.statusCode != 200 || answer.find(kAdded) == std::string::npos) {
        run.stopped = true;
        break;
      }
      ++run.added;
      const std::string number = addedGoodsNumber(answer);
      // Goods without a number still count as added; "保存商品ID" can still link them by name.
      if (number.empty()) {
        run.unlinked.push_back(p.name);
      } else {
        // Kept on disk at once: the link survives a failed relay write, a
        // stop and a restart until "保存商品ID" stores it.
        pending_[p.id] = number;
        storePending();
      }
    }
  }
  // Said once the progress window has gone.
  if (run.stopped) prompts.message("上传失败！");
  // Listed again so that the new goods pass isListed. byButton false keeps saveGoodsNumbers quiet
  // when it has nothing to store.
  refresh();
  saveGoodsNumbers(false);
  if (run.notTried > 0) {
    prompts.message("上传已停止：新增" + std::to_string(run.added) + "个商品，其余" +
                    std::to_string(run.notTried) + "个产品没有上传，下次查询时可以再上传。");
  } else {
    prompts.message("新增" + std::to_string(run.added) + "个商品！");
  }
  if (!run.failedPictures.empty()) {
    prompts.message("下列图片没有上传成功，商品中这些图片的位置是空的：\n" +
                    joinLines(run.failedPictures));
  }
  if (!run.unlinked.empty()) {
    prompts.message("商城没有告知下列商品的编号，它们没有与本站产品关联：\n" +
                    joinLines(run.unlinked));
  }
  return run;
}

// ---- the links -------------------------------------------------------------

std::vector<MallGoods::LinkBatch> MallGoods::linkBatches(const std::string& account,
                                                         const std::vector<Link>& links,
                                                         std::size_t budget) {
  // Each batch becomes one UPDATE whose CASE sets `bz` per product id. Before a link is added, the
  // statement's would-be length is computed: the prefix, the cases so far, the new WHEN, the tail,
  // the ids, one comma (counted even before the first id), the new id and the closing "); ". If
  // that exceeds budget, the current batch is flushed first. A single link longer than budget
  // still forms a batch of its own.
  std::vector<LinkBatch> out;
  // Only rows of the given account are changed, whatever the CASE lists.
  const std::string tail = " END WHERE `milkname` = " + sqlQuote(account) + " AND `id` IN (";
  std::string cases, ids;
  std::vector<Link> batch;
  auto flush = [&] {
    if (batch.empty()) return;
    out.push_back(
        {"UPDATE `product` SET `bz` = CASE `id`" + cases + tail + ids + "); ", std::move(batch)});
    cases.clear();
    ids.clear();
    batch.clear();
  };
  for (const Link& l : links) {
    // Ids go into the statement unquoted: digits only.
    if (!isDigits(l.productId) || !isDigits(l.goodsId)) continue;
    // An empty manufacturer code is stored as "*", so `bz` becomes, e.g., "1234|*".
    const std::string code = l.manufacturerCode.empty() ? "*" : l.manufacturerCode;
    const std::string when = " WHEN " + l.productId + " THEN " + sqlQuote(l.goodsId + "|" + code);
    const std::size_t length = std::string_view("UPDATE `product` SET `bz` = CASE `id`").size() +
                               cases.size() + when.size() + tail.size() + ids.size() + 1 +
                               l.productId.size() + 3;
    if (!batch.empty() && length > budget) flush();
    cases += when;
    ids += (ids.empty() ? "" : ",") + l.productId;
    batch.push_back(l);
  }
  // Flushes the last partial batch. No valid links give no statements.
  flush();
  return out;
}

std::vector<std::string> MallGoods::linkStatements(const std::string& account,
                                                   const std::vector<Link>& links,
                                                   std::size_t budget) {
  std::vector<std::string> out;
  // The same batches, without their links.
  for (LinkBatch& b : linkBatches(account, links, budget)) out.push_back(std::move(b.statement));
  return out;
}

std::size_t MallGoods::storeLinks(const std::vector<Link>& links, bool stoppable, bool* stopped) {
  // One statement per batch; the cache takes a batch's links only after the
  // relay stored them, and a pending link leaves its file only then.
  std::size_t stored = 0;
  long done = 0;
  ProgressCounter& progress = app_.progress();
  for (const LinkBatch& batch : linkBatches(app_.session().user, links)) {
    // stopped must point somewhere whenever stoppable is true; it is set only here.
    if (stoppable && progress.stopRequested()) {
      *stopped = true;
      break;
    }
    // A batch the relay rejects changes neither the cache nor pending_, so the next save retries
    // it. Progress still advances past it.
    if (app_.relay().execute(station_rows::kDb, batch.statement)) {
      // The cache is changed by copying its snapshot, editing the copy and replacing the whole
      // cache.
      auto rows = *app_.productCache().snapshot();
      bool wasPending = false;
      for (const Link& l : batch.links) {
        for (ProductRow& p : rows) {
          if (p.id == l.productId) p.mallGoodsId = l.goodsId;
        }
        wasPending |= pending_.erase(l.productId) > 0;
      }
      app_.productCache().replace(std::move(rows));
      // The file is rewritten only when a stored link had been pending.
      if (wasPending) storePending();
      stored += batch.links.size();
    }
    done += static_cast<long>(batch.links.size());
    progress.set(done);
  }
  return stored;
}

std::vector<MallGoods::Link> MallGoods::linksByName(const std::vector<ProductRow>& products) {
  std::vector<Link> out;
  if (lastRead_ != ListRead::Listed) return out;
  // Goods that a product carries already, by a valid link or a listed
  // pending one; the products that have neither.
  std::set<std::string> taken;
  std::vector<const ProductRow*> open;
  for (const ProductRow& p : products) {
    const auto pending = pending_.find(p.id);
    if (isListed(p.mallGoodsId)) {
      taken.insert(p.mallGoodsId);
    } else if (pending != pending_.end() && isListed(pending->second)) {
      taken.insert(pending->second);
    } else if (isDigits(p.id)) {
      open.push_back(&p);
    }
  }
  std::set<std::string> names;
  // Each name is handled once, at its first open product. same collects the open products of that
  // name in cache order.
  for (const ProductRow* first : open) {
    const std::string& name = first->name;
    if (!names.insert(name).second) continue;
    std::vector<const ProductRow*> same;
    for (const ProductRow* p : open) {
      if (p->name == name) same.push_back(p);
    }
    // goods holds every listed goods item of the name in grid order; free holds those no product
    // carries yet.
    std::vector<std::string> goods, free;
    for (int r = 1; r <= grid_.dataRowCount(); ++r) {
      if (grid_.cell(r, kName) != name) continue;
      goods.push_back(grid_.cell(r, kNumber));
      if (!taken.count(goods.back())) free.push_back(goods.back());
    }
    if (goods.empty()) continue;
    // Each product its own goods item while there are free ones; the rest
    // share the last goods item of the name.
    std::vector<Link> proposed;
    // For example, 3 products and 2 free goods A and B: the first two products get A and B, and
    // the third shares B, the last of goods.
    for (std::size_t i = 0; i < same.size(); ++i) {
      proposed.push_back(
          {same[i]->id, i < free.size() ? free[i] : goods.back(), same[i]->manufacturerCode});
    }
    // Only one product with one free goods item is linked without asking. Any other case asks once
    // per name, and No skips every product of that name.
    const bool oneToOne = same.size() == 1 && goods.size() == 1 && free.size() == 1;
    if (!oneToOne) {
      std::string question = "B2C商城有" + std::to_string(goods.size()) + "个名为“" + name +
                             "”的商品，本站有" + std::to_string(same.size()) +
                             "个同名产品没有关联商品。按下面的对应关联吗？";
      for (const Link& l : proposed) {
        question += "\n产品编号" + l.productId + " → B2C编号" + l.goodsId;
        if (taken.count(l.goodsId)) question += "（已有其他产品关联这个商品）";
      }
      if (!app_.prompts().yesNo(question, "保存商品ID", Prompts::Icon::Question)) continue;
    }
    for (Link& l : proposed) {
      taken.insert(l.goodsId);
      out.push_back(std::move(l));
    }
  }
  return out;
}

MallGoods::SaveResult MallGoods::saveGoodsNumbers(bool byButton) {
  Prompts& prompts = app_.prompts();
  if (!mayDo(app_.session().role, Duty::ManageMallGoods)) {
    prompts.message("权限不够");
    return SaveResult::Refused;
  }
  loadPending();
  const auto products = app_.productCache().snapshot();
  std::vector<Link> links;
  bool pruned = false;
  // A pending link is kept without being stored while its goods is not listed, so a later read can
  // still confirm it.
  for (auto it = pending_.begin(); it != pending_.end();) {
    const auto product = std::find_if(products->begin(), products->end(),
                                      [&](const ProductRow& p) { return p.id == it->first; });
    // A product that is gone, or that has a valid link of its own, keeps
    // what it has.
    if (product == products->end() || isListed(product->mallGoodsId)) {
      it = pending_.erase(it);
      pruned = true;
      continue;
    }
    if (isListed(it->second)) links.push_back({product->id, it->second, product->manufacturerCode});
    ++it;
  }
  // The file is rewritten only when entries were pruned.
  if (pruned) storePending();
  for (Link& l : linksByName(*products)) links.push_back(std::move(l));
  if (links.empty()) {
    if (byButton) {
      // A byButton call with nothing to store says whether the list was read.
      prompts.message(lastRead_ == ListRead::Listed ? "没有需要保存的商品ID"
                                                    : "请先查询商城商品，再保存商品ID");
    }
    return SaveResult::Nothing;
  }
  std::size_t stored = 0;
  bool stopped = false;
  {
    // By the button the user may stop between two statements: what is not
    // stored stays pending for the next click. After an upload the links of
    // the goods just added are always stored, whatever the upload's stop.
    ProgressCounter::Run step(app_.progress(), static_cast<long>(links.size()), "正在保存商品ID",
                              /*stoppable=*/byButton);
    stored = storeLinks(links, byButton, &stopped);
  }
  // Counts links not stored, whether because of a stop or because the relay refused them.
  const std::string left = std::to_string(links.size() - stored);
  if (stopped) {
    prompts.message("保存已停止：已保存" + std::to_string(stored) + "个商品ID，其余" + left +
                    "个没有保存，请稍后点击“保存商品ID”再保存");
    return SaveResult::Failed;
  }
  if (stored < links.size()) {
    prompts.message("有" + left + "个商品ID没有保存到服务器，请稍后点击“保存商品ID”重试");
    return SaveResult::Failed;
  }
  if (byButton) prompts.message("已保存" + std::to_string(stored) + "个商品ID");
  return SaveResult::Saved;
}

// ---- the pending links -----------------------------------------------------

std::string MallGoods::pendingFile() const {
  // The file is shared by every account; each line carries its account.
  return app_.stationFolder() + "/mall_goods_links.txt";
}

void MallGoods::loadPending() {
  // The links in memory are the newest; the file is read when this
  // account's links are first needed (at start, or after another sign-in).
  const std::string& account = app_.session().user;
  // The same account's links are never reread, so changes made in memory win over the file.
  if (pendingLoaded_ && account == pendingAccount_) return;
  pending_.clear();
  pendingAccount_ = account;
  pendingLoaded_ = true;
  for (LinkLine& l : readLinkLines(pendingFile())) {
    // A later line for the same product overrides an earlier one.
    if (l.account == account) pending_[l.productId] = std::move(l.goodsId);
  }
}

bool MallGoods::storePending() {
  const std::string& account = pendingAccount_;
  // An empty account, or one with a tab or line break, would corrupt the line format; nothing is
  // written and nothing is said.
  if (account.empty() || account.find_first_of("\t\r\n") != std::string::npos) return false;
  std::string out;
  // Other accounts' lines are read back and kept; this account's old lines are replaced by
  // pending_.
  for (const LinkLine& l : readLinkLines(pendingFile())) {
    if (l.account != account) out += l.account + "\t" + l.productId + "\t" + l.goodsId + "\n";
  }
  for (const auto& [productId, goodsId] : pending_) {
    out += account + "\t" + productId + "\t" + goodsId + "\n";
  }
  // Written through files::writeAtomically with mode 0600 (owner read and write).
  if (files::writeAtomically(pendingFile(), out, 0600)) return true;
  app_.prompts().message("没有记下待保存的商品ID：" + pendingFile() +
                         "写入失败，重新启动后请点击“保存商品ID”按名称关联");
  return false;
}

const std::map<std::string, std::string>& MallGoods::pendingLinks() {
  // Loaded first, so the map belongs to the signed-in account.
  loadPending();
  return pending_;
}

void MallGoods::rememberCreatedGoods(const std::string& productId, const std::string& goodsId) {
  // Loaded first, so storing this link also keeps the account's earlier links.
  loadPending();
  pending_[productId] = goodsId;
  storePending();
}

// ---- the menu --------------------------------------------------------------

bool MallGoods::removeGoods(int row) {
  Prompts& prompts = app_.prompts();
  // The row is checked before the right, so a missing selection is reported first.
  if (row < 1 || row > grid_.dataRowCount()) {
    prompts.message("请在表格中鼠标左键单击选择要删除的产品");
    return false;
  }
  if (!checkDuty(prompts, app_.session().role, Duty::ManageMallGoods)) return false;
  const std::string id = grid_.cell(row, kNumber);
  // The number goes into the request path, so it must be digits.
  if (!isDigits(id)) {
    prompts.message("商品编号有误，不能删除");
    return false;
  }
  if (!prompts.okCancel(
          "确定要从B2C商城删除商品“" + grid_.cell(row, kName) + "”（编号" + id + "）吗？",
          "删除商品", Prompts::Icon::Question)) {
    return false;
  }
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const bool removed = client.deleteGoods(id);
  if (!removed) prompts.message("删除失败：商城没有删除这个商品");
  // Listed again whether or not the delete succeeded, so the grid shows the mall's current list.
  refresh();
  return removed;
}

std::optional<std::string> MallGoods::previewAddress(int row) {
  if (row < 1 || row > grid_.dataRowCount()) {
    app_.prompts().message("请在表格中鼠标左键单击选择要浏览的产品");
    return std::nullopt;
  }
  const std::string id = grid_.cell(row, kNumber);
  // A goods number that is not digits gives no address, and no message.
  if (!isDigits(id)) return std::nullopt;
  return withoutTrailingSlash(app_.deployment().mallBase) + "/shop/goods/detail/id/" + id;
}

std::optional<ProductRow> MallGoods::picturesProduct(int row) {
  Prompts& prompts = app_.prompts();
  if (!checkDuty(prompts, app_.session().role, Duty::ManageMallGoods)) return std::nullopt;
  if (row < 1 || row > grid_.dataRowCount()) {
    prompts.message("请选择要管理图片的产品");
    return std::nullopt;
  }
  const std::string id = grid_.cell(row, kNumber);
  std::optional<ProductRow> found;
  loadPending();
  const auto products = app_.productCache().snapshot();
  for (const ProductRow& p : *products) {
    const auto pending = pending_.find(p.id);
    // A product matches by its stored link or its pending link. The last match in cache order
    // wins.
    if (p.mallGoodsId == id || (pending != pending_.end() && pending->second == id)) found = p;
  }
  // A product without a digit id names no picture files, so it is treated as not found.
  if (!found || !isDigits(found->id)) {
    prompts.message("本站没有与这个商品关联的产品，不能管理它的图片");
    return std::nullopt;
  }
  return found;
}

ReportHeading MallGoods::exportHeading() const {
  // The date comes from the application clock, not the system clock.
  return {report::companyName(app_.session()) + "B2C商城产品",
          DateTimeText(app_.clock().now().date())};
}
