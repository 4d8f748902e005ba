/*
 * Serves a mall shop's goods. The seller handlers list, add and delete a shop's goods and pictures
 * through MallStores; their caller has already resolved the shop, and they answer in plain text.
 * The registered routes take picture uploads, serve stored pictures and render a public goods
 * page. The upload route finds the shop itself from the session cookies through
 * requestSessionShop. Picture names must pass isGoodsPictureName before they are joined to the
 * shop's folder from goodsPictureFolder.
 */
#include "mall_goods_service.h"

#include <httplib.h>

#include <filesystem>

#include "cloud_context.h"
#include "data/atomic_file.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall_store.h"
#include "picture_upload.h"
#include "replies.h"

namespace {

constexpr const char* kBusy = "系统繁忙，请稍后再试";
constexpr const char* kItemEnd = "<br />";

// Text that came as bytes: UTF-8 as it should be, else taken as GBK (the
// station's own code page).
std::string asText(const std::string& bytes) {
  // Bytes that utf8ToLocal leaves unchanged are kept as they are; any others are decoded with
  // fromGbk.
  return text::utf8ToLocal(bytes) == bytes ? bytes : text::fromGbk(bytes);
}

// An item of a list answer: a "<br />" of its own would end it early.
std::string listItem(const std::string& value) {
  std::string out;
  for (std::size_t at = 0; at < value.size();) {
    // compare takes at most the six bytes left from `at`, so a shorter tail never matches; "a<br
    // />b" becomes "a&lt;br /&gt;b".
    if (value.compare(at, 6, kItemEnd) == 0) {
      out += "&lt;br /&gt;";
      at += 6;
    } else {
      out += value[at++];
    }
  }
  return out;
}

// Escapes the five characters that are special in HTML text and quoted attributes; all other
// bytes, including UTF-8 sequences, are copied unchanged.
std::string html(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A goods number as the pages take it: digits, at most nine.
std::optional<long> goodsNumber(const std::string& text) {
  // The nine-digit cap keeps stol within range: the largest value is 999999999.
  if (!isDigits(text) || text.size() > 9) return std::nullopt;
  return std::stol(text);
}

// The mall's folder of a shop's pictures.
std::filesystem::path shopPictureFolder(const CloudContext& ctx, int shop) {
  return goodsPictureFolder(ctx, shop);
}

// Every stored text goes through html(); the on-sale flag only picks fixed text, and the shop is
// an integer.
std::string goodsPage(const MallGoodsItem& g) {
  std::string body = "<article class=\"goods\">\n<h1>" + html(g.name) + "</h1>\n";
  body += "<div class=\"pictures\">\n";
  for (const std::string& p : g.pictures) {
    // Unused picture slots are empty and produce no img tag.
    if (!p.empty())
      body += "<img src=\"/public/uploads/" + html(p) + "\" width=\"180\" alt=\"\">\n";
  }
  body += "</div>\n<dl>\n<dt>单价</dt><dd>¥" + html(g.price) + "</dd>\n<dt>定金</dt><dd>¥" +
          html(g.deposit) + "（每份每天）</dd>\n<dt>状态</dt><dd>" + (g.onSale ? "在售" : "停售") +
          "</dd>\n<dt>产品所在地</dt><dd>" + html(g.place) + "</dd>\n<dt>商铺</dt><dd>商铺" +
          std::to_string(g.shop) + "</dd>\n</dl>\n</article>\n";
  // The title is markup too: the name goes in escaped, as in the body.
  return htmlPage(html(g.name) + " - 奶站商城", body,
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                  "<style>body{font-family:sans-serif;margin:24px}img{margin:4px;border:1px solid "
                  "#ccc}dt{font-weight:bold;margin-top:8px}</style>\n");
}

}  // namespace

std::string goodsListText(const std::vector<MallGoodsItem>& goods) {
  std::string out;
  for (const MallGoodsItem& g : goods) {
    // Six items per goods item in a fixed order, each with its own terminator; an empty place
    // still adds one, as in "7<br />奶<br />3.50<br />0.01<br />1<br /><br />".
    for (const std::string& item : {std::to_string(g.id), g.name, g.price, g.deposit,
                                    std::string(g.onSale ? "1" : "0"), g.place}) {
      out += listItem(item) + kItemEnd;
    }
  }
  return out;
}

void goodsIndexPage(MallStores& stores, const httplib::Request&, httplib::Response& res, int shop) {
  const auto goods = stores.goods.list(shop);
  // nullopt means the store read failed; an empty shop is a 200 with an empty body.
  if (!goods) {
    answer(res, kBusy, 500, kPlainType);
    return;
  }
  answer(res, goodsListText(*goods), 200, kPlainType);
}

void goodsDeletePage(MallStores& stores, const httplib::Request& req, httplib::Response& res,
                     int shop) {
  const auto id = goodsNumber(req.get_param_value("id"));
  if (!id) {
    answer(res, "商品编号有误", 400, kPlainType);
    return;
  }
  // Negative means a store failure, 0 that the shop has no such item; the shop argument keeps
  // deletion within the caller's shop.
  const int removed = stores.goods.remove(shop, *id);
  if (removed < 0) {
    answer(res, kBusy, 500, kPlainType);
    return;
  }
  answer(res, removed ? "1" : "0", 200, kPlainType);
}

void goodsPictureDeletePage(MallStores& stores, const httplib::Request& req, httplib::Response& res,
                            int shop) {
  const std::string name = req.get_param_value("name");
  if (!isGoodsPictureName(name)) {
    answer(res, "图片名称有误", 400, kPlainType);
    return;
  }
  if (!stores.goods.removePicture(shop, name)) {
    answer(res, kBusy, 500, kPlainType);
    return;
  }
  answer(res, "1", 200, kPlainType);
}

void goodsAddPage(MallStores& stores, const httplib::Request& req, httplib::Response& res,
                  int shop) {
  MallGoodsItem g;
  g.shop = shop;
  // Only the name is trimmed. A missing status counts as on sale, because only "0" stops sale.
  g.name = text::trim(asText(req.get_param_value("name")));
  g.place = asText(req.get_param_value("location"));
  g.productNo = asText(req.get_param_value("pro_no"));
  g.onSale = req.get_param_value("status") != "0";
  // The category is the form address's "cid/<C>".
  const auto parts = text::splitNonEmpty(req.path, "/");
  // For "/seller_api/Goods/add/cid/12" the category becomes 12; a later "cid" pair overrides an
  // earlier one. The under-six-digit limit keeps stoi in range.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (text::toLowerAscii(parts[i]) == "cid" && isDigits(parts[i + 1]) &&
        parts[i + 1].size() < 6) {
      g.category = std::stoi(parts[i + 1]);
    }
  }
  // One form field per slot of pictures, with the slot index in the field name.
  for (std::size_t i = 0; i < g.pictures.size(); ++i) {
    g.pictures[i] = req.get_param_value("gallery[0-" + std::to_string(i) + "][image]");
  }
  // The first slot falls back to the single "image" field.
  if (g.pictures[0].empty()) g.pictures[0] = req.get_param_value("image");

  const auto price = goodsMoney(req.get_param_value("market_price"));
  const auto deposit = goodsMoney(req.get_param_value("price"));
  std::string refusal;
  // The checks run in order and the first failure decides the refusal; name and place are measured
  // in code points, productNo in bytes.
  if (g.name.empty()) {
    refusal = "商品名称不能为空";
  } else if (text::toCodePoints(g.name).size() > 200 || text::toCodePoints(g.place).size() > 100 ||
             g.productNo.size() > 60) {
    refusal = "资料过长";
  } else if (!price || !deposit) {
    refusal = "价格有误";
  } else {
    // Every slot is checked, empty ones included; any failing slot sets the refusal.
    for (const std::string& p : g.pictures) {
      // A goods item shows only its own shop's pictures.
      if (!isGoodsPictureReference(p, shop)) refusal = "图片地址有误";
    }
  }
  if (!refusal.empty()) {
    answer(res, refusal, 400, kPlainType);
    return;
  }
  g.price = *price;
  g.deposit = *deposit;
  const long id = stores.goods.add(g);
  // add returns 0 when the store fails.
  if (id == 0) {
    answer(res, kBusy, 500, kPlainType);
    return;
  }
  // For new id 42 the answer is "新增成功<br />42".
  answer(res, "新增成功" + std::string(kItemEnd) + std::to_string(id), 200, kPlainType);
}

void registerMallGoodsPages(httplib::Server& server, CloudContext& ctx,
                            std::shared_ptr<MallStores> stores) {
  // Declares raw upload handling for the path before the content-reader POST handler below is
  // registered.
  takeRawUploads(server, {"/upload.php"});

  // The shop is the session's; the query names it too ("shop" + number), and
  // a query naming another shop is refused rather than followed.
  server.Post("/upload.php", [&ctx, stores](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
    const int shop = requestSessionShop(*stores, req);
    if (shop == 0) {
      answer(res, "请先登录商户管理系统", 403, kPlainType);
      return;
    }
    // Exact text match: shop 5 needs "shop5", so "shop05" is refused.
    if (req.get_param_value("shop") != "shop" + std::to_string(shop)) {
      answer(res, "只能上传本商铺的图片", 403, kPlainType);
      return;
    }
    // Refused before the body is read, since no picture folder can be derived.
    if (ctx.config().mallDir.empty()) {
      answer(res, "图片库没有设置", 503, kPlainType);
      return;
    }
    receivePicture(
        req, res, reader,
        [&](const std::string& name, std::string* refusal) -> std::optional<std::filesystem::path> {
          // The callback returns the target path, or sets the refusal and returns nullopt.
          if (!isGoodsPictureName(name)) {
            *refusal = "图片名称有误";
            return std::nullopt;
          }
          return shopPictureFolder(ctx, shop) / name;
        });
  });

  // The pattern allows 1–9 digits, so stoi below fits an int; the name cannot contain "/".
  server.Get(R"(/public/uploads/images/shop(\d{1,9})/([^/]+))",
             [&ctx](const httplib::Request& req, httplib::Response& res) {
               const std::string name = req.matches[2];
               const std::string dir = ctx.config().mallDir;
               if (dir.empty() || !isGoodsPictureName(name)) {
                 answer(res, "没有这张图片", 404, kPlainType);
                 return;
               }
               const auto path = shopPictureFolder(ctx, std::stoi(req.matches[1])) / name;
               auto bytes = files::readWhole(path.string());
               if (!bytes) {
                 answer(res, "没有这张图片", 404, kPlainType);
                 return;
               }
               // Every stored picture is sent as image/jpeg.
               res.set_content(*bytes, "image/jpeg");
             });

  server.Get(R"(/shop/goods/detail/id/(\d+))",
             [stores](const httplib::Request& req, httplib::Response& res) {
               // The pattern accepts any digit count; goodsNumber rejects more than nine, so an
               // over-long id gets the same 404 page as an unknown one.
               const auto id = goodsNumber(req.matches[1]);
               const auto goods = id ? stores->goods.find(*id) : std::nullopt;
               if (!goods) {
                 answer(res, htmlPage("没有这个商品", "<p>没有这个商品，或它已下架。</p>\n"), 404);
                 return;
               }
               answer(res, goodsPage(*goods));
             });
}
