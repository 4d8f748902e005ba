// The mall service's own data, in the database "mall", one store per
// concern: sellers and their sessions, members, goods, orders. All of them
// reach the database the same way (store_connection.h), through the one
// connection pool of the CloudContext.
#pragma once

#include <string>

#include "goods_store.h"
#include "member_store.h"
#include "order_store.h"
#include "seller_store.h"

class CloudContext;
class MysqlConnection;

// Creates the database "mall" and every store's tables; safe to run again.
// Called by initSchema with the administrator's connection.
bool initMallSchema(MysqlConnection& admin, std::string* error = nullptr);

struct MallStores {
  explicit MallStores(CloudContext& ctx) : sellers(ctx), members(ctx), goods(ctx), orders(ctx) {}

  SellerStore sellers;
  MemberStore members;
  GoodsStore goods;
  OrderStore orders;
};
