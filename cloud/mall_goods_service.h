// The mall's goods: the seller pages of the goods list, the goods form and
// the deletion (in the seller route table of mall_service.cpp), the picture
// upload "/upload.php?shop=shop<N>", the picture store
// "/public/uploads/images/shop<N>/<product>-<slot>.jpg" and the public goods
// page "/shop/goods/detail/id/<N>".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "goods_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib
class CloudContext;
struct MallStores;

// POST /seller_api/goods/index: the shop's goods, six items each (number,
// name, price, deposit, 1 on sale or 0, place), every item followed by
// "<br />"; empty items stay (the program keeps them).
void goodsIndexPage(MallStores& stores, const httplib::Request& req, httplib::Response& res,
                    int shop);
// POST /seller_api/Goods/del?id=N: "1" when the shop's goods item N was
// deleted, "0" when the shop has none of that number.
void goodsDeletePage(MallStores& stores, const httplib::Request& req, httplib::Response& res,
                     int shop);
// POST /seller_api/Goods/delpic name=<product>-<slot>.jpg: the shop's
// picture of that name is taken out of its goods and its picture store;
// "1" when done (also when there was none), 400 for a name that is no
// goods picture's.
void goodsPictureDeletePage(MallStores& stores, const httplib::Request& req, httplib::Response& res,
                            int shop);
// POST /seller_api/Goods/add/cid/C with the goods form: "新增成功<br />" and
// the new number; 400 with the reason when a value is not what it must be.
void goodsAddPage(MallStores& stores, const httplib::Request& req, httplib::Response& res,
                  int shop);

// The text of a goods list (see goodsIndexPage).
std::string goodsListText(const std::vector<MallGoodsItem>& goods);

// The upload script, the picture store and the goods page, on the mall's
// listener. Uploads need a live seller session and go to that session's
// shop, in [cloud] mall_dir.
void registerMallGoodsPages(httplib::Server& server, CloudContext& ctx,
                            std::shared_ptr<MallStores> stores);

// The shop of the request's live seller session, else 0 (mall_service.cpp).
int requestSessionShop(MallStores& stores, const httplib::Request& req);
