// The mall's seller interface "/seller_api/", as far as the station program
// uses it, and the admin actions that stand for the mall operator's work.
//
//   POST /seller_api/Login/login        body "username=U&password=P" (as the
//        program sends it: not URL-encoded, UTF-8, or GBK when not valid UTF-8)
//        sets the cookies "PHPSESSID" and "seller_auth"; a failure sets none
//   GET  /seller_api/Index/shop         the shop id
//   POST /seller_api/Order/neworder?shop=N   the shop's latest order number
//        (empty while the shop has no orders)
//   GET  /seller_api/Index/staff        the shop's mall staff and their ids
//   GET  /seller_api/Index/staff?username=M  the mall id of the shop's
//        member with mobile number M, empty when the shop has none
//   POST /seller_api/index/plreg?reg_type=mobile&...&username=M&...
//        registers a member of the session's shop ("milkstation", when
//        given, must be that shop; a registered mobile number stays as it
//        is); answers "1" when registered now, "0" when it already was
//   POST /seller_api/goods/index, /seller_api/Goods/del?id=N,
//        /seller_api/Goods/add/cid/C   the shop's goods (mall_goods_service.h)
//   POST /seller_api/Order/index?status=S[&staff=M&order_num=N&stop=1|2]
//        and ?status=4&used_id=N: the orders, eight items each
//   POST /seller_api/Order/batchupdate   id=I&transport_num=T   "1"
//   POST /seller_api/Order/show_order/id/I   the order's lines, ten items each
//   POST /seller_api/Order/stoporder     id=I&agree=1|3 "1"; cx=1[&id=I] stop dates
//   GET  /seller_api/order/update_staff?orderid=I&staffid=M   "1"
//   POST /seller_api/goods/allgoods      startdate=D[&enddate=D] sold lines, nine
//        items each
// List answers end every item with "<br />" (so the last one too).
//
// The seller pages are a route table: controller and action (matched
// without regard to case, as the program writes some of them both ways) to
// a handler, with the method it takes, whether it needs a session and the
// parameters it can't do without. One dispatcher checks all of that before
// any handler runs. Every seller page but the sign-in needs the two session
// cookies; without a live session it answers the sign-in page, whose title
// "登录 - 商户管理系统" is how the program sees that its stored cookie has
// run out. A page that doesn't exist answers 404, a request without a
// required parameter 400.
//
//   POST /admin/shop/approve   login=L       opens the shop applied for by L
//   POST /admin/mall/expire    username=U    ends the seller's sessions
//   POST /admin/mall/member    username=M&nickname=N[&milkstation=S][&milkstaff=0|1]
//                                            registers a member directly
//   POST /admin/mall/order     username=L[&goods=G&quantity=Q&first=D&last=D
//                              &consignee=&tel=&area=&address=&buyer=&staff=&status=]
//                                            a customer's order; "id number"
//   POST /admin/mall/stop      username=L&id=I|order_sn=N[&from=D&to=D&asked=D]
//                                            a customer's stop request
//   POST /admin/mall/goods     username=L&name=N&price=P   a goods item; its id
//   POST /admin/mall/status    username=L&id=I&status=S    an order's new state
// (header X-Admin-Token)
#include <httplib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin_token.h"
#include "cloud_context.h"
#include "data/clock.h"
#include "data/day_time.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall_goods_service.h"
#include "mall_store.h"
#include "replies.h"
#include "services.h"

namespace {

std::string signInPage(const std::string& message) {
  std::string form =
      "<form method=\"post\" action=\"/seller_api/Login/login\">\n"
      "<h1>商户管理系统</h1>\n";
  if (!message.empty()) form += "<p class=\"error\">" + message + "</p>\n";
  form +=
      "<p><label>用户名 <input name=\"username\"></label></p>\n"
      "<p><label>密码 <input type=\"password\" name=\"password\"></label></p>\n"
      "<p><button type=\"submit\">登录</button></p>\n</form>\n";
  return htmlPage("登录 - 商户管理系统", form);
}

// Text that came as bytes: UTF-8 as it should be, else taken as GBK (the
// station's own code page).
std::string asText(const std::string& bytes) {
  return text::utf8ToLocal(bytes) == bytes ? bytes : text::fromGbk(bytes);
}

bool isMobile(const std::string& s) { return isDigits(s) && s.size() >= 5 && s.size() <= 20; }

// The request's cookies by name; a later one of the same name wins.
std::map<std::string, std::string> requestCookies(const httplib::Request& req) {
  std::map<std::string, std::string> out;
  const std::size_t n = req.get_header_value_count("Cookie");
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::string& pair : text::splitNonEmpty(req.get_header_value("Cookie", i), ";")) {
      const auto eq = pair.find('=');
      if (eq == std::string::npos) continue;
      out[text::trim(pair.substr(0, eq))] = text::trim(pair.substr(eq + 1));
    }
  }
  return out;
}

struct Credentials {
  std::string user, password;
};

// The program puts the values into the body as they are, so the password
// is everything after the first "&password=".
std::optional<Credentials> rawCredentials(const std::string& body) {
  static const std::string kUser = "username=", kPassword = "&password=";
  if (body.rfind(kUser, 0) != 0) return std::nullopt;
  const auto at = body.find(kPassword, kUser.size());
  if (at == std::string::npos) return std::nullopt;
  return Credentials{body.substr(kUser.size(), at - kUser.size()),
                     body.substr(at + kPassword.size())};
}

// A whole number parameter: missing or empty gives the default; anything
// but up to twelve digits gives nothing.
std::optional<long long> numberParam(const httplib::Request& req, const char* name,
                                     long long fallback = 0) {
  const std::string v = req.get_param_value(name);
  if (v.empty()) return fallback;
  if (!isDigits(v) || v.size() > 12) return std::nullopt;
  return std::stoll(v);
}

// A member from the registration's parameters; the error text when they
// don't make one.
std::optional<MallMember> memberFrom(const httplib::Request& req, int defaultShop,
                                     std::string* error) {
  MallMember m;
  m.username = req.get_param_value("username");
  // The nickname comes with every byte percent-encoded; the query parser has
  // already turned it back into bytes.
  m.nickname = asText(req.get_param_value("nickname"));
  m.salt = req.get_param_value("salt");
  m.password = req.get_param_value("password");
  if (req.has_param("reg_type")) m.regType = req.get_param_value("reg_type");
  m.milkstaff = req.get_param_value("milkstaff") == "1";
  const auto station = numberParam(req, "milkstation", defaultShop);
  const auto staff = numberParam(req, "staff");
  const auto regdate = numberParam(req, "regdate");
  const auto lastdate = numberParam(req, "lastdate");
  if (!isMobile(m.username)) {
    *error = "手机号码有误";
  } else if (text::toCodePoints(m.nickname).size() > 100 || m.salt.size() > 32 ||
             m.password.size() > 64 || m.regType.size() > 16) {
    *error = "资料过长";
  } else if (!station || *station > 2000000000 || !staff || *staff > 2000000000 || !regdate ||
             !lastdate) {
    *error = "数字有误";
  } else {
    m.milkstation = static_cast<int>(*station);
    m.staff = static_cast<int>(*staff);
    m.regdate = *regdate;
    m.lastdate = *lastdate;
    return m;
  }
  return std::nullopt;
}

// ---- seller pages -----------------------------------------------------------

// The seller pages answer the program, which reads their answers as text:
// plain text, so that nicknames, names, addresses and goods names are
// never taken for markup. Only the sign-in page is a page.
void sayText(httplib::Response& res, const std::string& body, int status = 200) {
  answer(res, body, status, kPlainType);
}

// One request to a seller page, as its handler gets it: the stores and, for
// pages behind the sign-in, the shop of the live session.
struct SellerCall {
  const httplib::Request& req;
  httplib::Response& res;
  MallStores& stores;
  int shop = 0;
};

enum class Method { Get, Post, Any };

struct SellerRoute {
  std::string_view controller;  // lower case
  std::string_view action;      // lower case
  Method method;
  bool session;                            // needs a live seller session
  std::vector<std::string_view> required;  // parameters it can't do without
  void (*handler)(SellerCall&);
};

void signInForm(SellerCall& call) { answer(call.res, signInPage("")); }

void signIn(SellerCall& call) {
  SellerStore& sellers = call.stores.sellers;
  const auto raw = rawCredentials(call.req.body);
  int shop = raw ? sellers.checkSeller(asText(raw->user), asText(raw->password)) : 0;
  // A browser sends the sign-in page's form URL-encoded.
  if (!shop && call.req.has_param("username")) {
    Credentials form{call.req.get_param_value("username"), call.req.get_param_value("password")};
    if (!raw || form.user != raw->user || form.password != raw->password) {
      shop = sellers.checkSeller(asText(form.user), asText(form.password));
    }
  }
  if (!shop) {
    answer(call.res, signInPage("用户名或密码错误，或该账户还没有开通商铺"));
    return;
  }
  const auto session = sellers.openSession(shop);
  if (!session) {
    answer(call.res, signInPage("系统繁忙，请稍后再试"), 500);
    return;
  }
  call.res.set_header("Set-Cookie", "PHPSESSID=" + session->sid + "; path=/");
  call.res.set_header("Set-Cookie", "seller_auth=" + session->auth + "; path=/; HttpOnly");
  answer(call.res, htmlPage("商户管理系统", "<p>登录成功</p>\n"));
}

void shopId(SellerCall& call) { sayText(call.res, std::to_string(call.shop)); }

// ---- orders ------------------------------------------------------------------

constexpr std::string_view kItemEnd = "<br />";

// One item of a list answer: the separator can't occur inside it.
std::string item(const std::string& value) {
  return text::replaceAll(text::replaceAll(value, "<br />", " "), "<br/>", " ");
}

void addItem(std::string& out, const std::string& value) {
  out += item(value);
  out += kItemEnd;
}

// A date the way the stop dates are written: 2024-6-12.
std::string dayText(long long stamp) {
  const LocalDateTime d = DayStamp{stamp}.date();
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

// The stop dates of an order: the day asked, "*", the first and the last
// stopped day joined by "|"; empty when the order has no stop.
std::string stopDatesText(const MallOrder& o) {
  if (o.stopFrom <= 0 || o.stopTo <= 0) return {};
  return dayText(o.stopAsked > 0 ? o.stopAsked : o.stopFrom) + "*" + dayText(o.stopFrom) + "|" +
         dayText(o.stopTo);
}

// A digits parameter (an id, a state, a day stamp); nothing when it is
// missing, empty or not digits.
std::optional<long long> digitsParam(const httplib::Request& req, const char* name) {
  const std::string v = req.get_param_value(name);
  if (!isDigits(v) || v.size() > 12) return std::nullopt;
  return std::stoll(v);
}

void failedRead(SellerCall& call) { sayText(call.res, "系统繁忙，请稍后再试", 500); }

// "neworder?shopid=N" (and the start-up's "neworder?shop=N"): the number of
// the shop's latest order, empty while it has none.
void newOrder(SellerCall& call) {
  const auto latest = call.stores.orders.latestOrderSn(call.shop);
  if (!latest) return failedRead(call);
  sayText(call.res, *latest);
}

// "Order/index": the shop's orders, eight items each: id, number, goods,
// name, telephone, area, address, delivery staff (mall id, 0 for none).
void orderIndex(SellerCall& call) {
  OrderFilter f;
  const auto status = digitsParam(call.req, "status");
  f.status = status ? static_cast<int>(*status) : 0;
  if (const auto staff = digitsParam(call.req, "staff")) f.staffId = static_cast<long>(*staff);
  if (isDigits(call.req.get_param_value("order_num"))) {
    f.orderSn = call.req.get_param_value("order_num");
  }
  if (const auto stop = digitsParam(call.req, "stop")) f.stopRequest = static_cast<int>(*stop);
  if (isDigits(call.req.get_param_value("used_id"))) {
    f.newerThan = call.req.get_param_value("used_id");
  }
  const auto orders = call.stores.orders.listOrders(call.shop, f);
  if (!orders) return failedRead(call);
  std::string out;
  for (const MallOrder& o : *orders) {
    std::string goods;
    for (const MallOrderLine& l : o.lines) goods += (goods.empty() ? "" : "、") + l.goodsName;
    addItem(out, std::to_string(o.id));
    addItem(out, o.orderSn);
    addItem(out, goods);
    addItem(out, o.consignee);
    addItem(out, o.tel);
    addItem(out, o.area);
    addItem(out, o.address);
    addItem(out, std::to_string(o.staffId));
  }
  sayText(call.res, out);
}

// "Order/batchupdate" id=&transport_num=: the station confirms who delivers
// a new order, which goes into delivery. "1" when done.
void batchUpdate(SellerCall& call) {
  const auto id = digitsParam(call.req, "id");
  const auto staff = digitsParam(call.req, "transport_num");
  const bool done =
      id && staff &&
      call.stores.orders.assign(call.shop, static_cast<long>(*id), static_cast<long>(*staff));
  sayText(call.res, done ? "1" : "0");
}

// "Order/show_order/id/N": the order's lines, ten items each: order id,
// number, goods id, goods name, quantity a day, deposit, first and last
// delivery day, buyer id, state.
void showOrder(SellerCall& call) {
  const auto parts = text::splitNonEmpty(call.req.matches[1].str(), "/");
  std::string id;
  for (std::size_t i = 2; i + 1 < parts.size(); ++i) {
    if (text::toLowerAscii(parts[i]) == "id") id = parts[i + 1];
  }
  if (!isDigits(id) || id.size() > 9) {
    sayText(call.res, "缺少参数id", 400);
    return;
  }
  const auto order = call.stores.orders.order(call.shop, std::stol(id));
  std::string out;
  if (order) {
    for (const MallOrderLine& l : order->lines) {
      addItem(out, std::to_string(order->id));
      addItem(out, order->orderSn);
      addItem(out, std::to_string(l.goodsId));
      addItem(out, l.goodsName);
      addItem(out, std::to_string(l.quantity));
      addItem(out, l.deposit);
      addItem(out, std::to_string(l.firstDay));
      addItem(out, std::to_string(l.lastDay));
      addItem(out, std::to_string(order->buyerId));
      addItem(out, std::to_string(order->status));
    }
  }
  sayText(call.res, out);
}

// "Order/stoporder": id=&agree=1 approves a pending stop request, agree=3
// refuses it ("1" when done); cx=1 asks for the stop dates of the order
// named by id= (without an id, of the shop's latest approved stop).
void stopOrder(SellerCall& call) {
  const auto id = digitsParam(call.req, "id");
  if (call.req.has_param("cx")) {
    std::optional<MallOrder> order;
    if (id) {
      order = call.stores.orders.order(call.shop, static_cast<long>(*id));
    } else {
      OrderFilter f;
      f.stopRequest = 2;
      const auto paused = call.stores.orders.listOrders(call.shop, f);
      if (!paused) return failedRead(call);
      if (!paused->empty()) order = paused->back();
    }
    sayText(call.res, order ? stopDatesText(*order) : std::string());
    return;
  }
  const std::string agree = call.req.get_param_value("agree");
  const bool done = id && (agree == "1" || agree == "3") &&
                    call.stores.orders.answerStop(call.shop, static_cast<long>(*id), agree == "1");
  sayText(call.res, done ? "1" : "0");
}

// "order/update_staff?orderid=&staffid=": another delivery staff member (a
// mall staff member of the shop) for an order. "1" when done.
void updateStaff(SellerCall& call) {
  const auto order = digitsParam(call.req, "orderid");
  const auto staff = digitsParam(call.req, "staffid");
  const bool done = order && staff &&
                    call.stores.orders.changeStaff(call.shop, static_cast<long>(*order),
                                                   static_cast<long>(*staff));
  sayText(call.res, done ? "1" : "0");
}

// "goods/allgoods" startdate=T1[&enddate=T2]: the sold lines whose delivery
// days meet T1 (or T1..T2 when T2 is later), nine items each: order id,
// order number, goods id, goods name, quantity a day, first and last day,
// state (2 for a cancelled order, else 1), delivery staff (mall id).
void allGoods(SellerCall& call) {
  const auto from = digitsParam(call.req, "startdate");
  if (!from) {
    sayText(call.res, "缺少参数startdate", 400);
    return;
  }
  const auto end = digitsParam(call.req, "enddate");
  const long long to = end && *end > *from ? *end : *from;
  const auto lines = call.stores.orders.soldLines(call.shop, *from, to);
  if (!lines) return failedRead(call);
  std::string out;
  for (const OrderStore::SoldLine& s : *lines) {
    addItem(out, std::to_string(s.orderId));
    addItem(out, s.orderSn);
    addItem(out, std::to_string(s.line.goodsId));
    addItem(out, s.line.goodsName);
    addItem(out, std::to_string(s.line.quantity));
    addItem(out, std::to_string(s.line.firstDay));
    addItem(out, std::to_string(s.line.lastDay));
    addItem(out, s.status == 13 ? "2" : "1");
    addItem(out, std::to_string(s.staffId));
  }
  sayText(call.res, out);
}

std::string staffSummary(MemberStore& members, int shop) {
  const auto staff = members.shopStaff(shop);
  const std::string name = "商铺" + std::to_string(shop);
  if (staff.empty()) return name + "还没有注册的商城员工";
  std::string out = name + "的商城员工共" + std::to_string(staff.size()) + "人：";
  for (const MallMember& m : staff) {
    out += "\n" + (m.nickname.empty() ? std::string("（未填姓名）") : m.nickname) + "  手机" +
           m.username + "  商城ID：" + std::to_string(m.id);
  }
  return out;
}

void staff(SellerCall& call) {
  if (call.req.has_param("username")) {
    const std::string mobile = call.req.get_param_value("username");
    // Only the session's shop's members: no seller learns who else is a
    // member of the mall.
    const long id = isMobile(mobile) ? call.stores.members.memberId(mobile, call.shop) : 0;
    sayText(call.res, id ? std::to_string(id) : std::string());
  } else {
    sayText(call.res, staffSummary(call.stores.members, call.shop));
  }
}

// "plreg": a member of the session's shop. The shop named in the query
// ("milkstation", may be left out) must be that shop: a seller registers
// members to their own shop only.
void registerMember(SellerCall& call) {
  std::string error;
  const auto member = memberFrom(call.req, call.shop, &error);
  if (!member) {
    sayText(call.res, error, 400);
    return;
  }
  if (member->milkstation != call.shop) {
    sayText(call.res, "只能注册本商铺的会员", 403);
    return;
  }
  bool created = false;
  if (call.stores.members.registerMember(*member, &created) == 0) {
    sayText(call.res, "系统繁忙，请稍后再试", 500);
    return;
  }
  sayText(call.res, created ? "1" : "0");
}

const std::vector<SellerRoute>& sellerRoutes() {
  static const std::vector<SellerRoute> routes = {
      {"login", "login", Method::Get, false, {}, signInForm},
      {"login", "login", Method::Post, false, {}, signIn},
      {"index", "shop", Method::Any, true, {}, shopId},
      {"order", "neworder", Method::Any, true, {}, newOrder},
      {"order", "index", Method::Post, true, {}, orderIndex},
      {"order", "batchupdate", Method::Post, true, {"id", "transport_num"}, batchUpdate},
      {"order", "show_order", Method::Any, true, {}, showOrder},
      {"order", "stoporder", Method::Post, true, {}, stopOrder},
      {"order", "update_staff", Method::Any, true, {"orderid", "staffid"}, updateStaff},
      {"goods", "allgoods", Method::Post, true, {"startdate"}, allGoods},
      {"index", "staff", Method::Any, true, {}, staff},
      {"index", "plreg", Method::Post, true, {"username"}, registerMember},
      {"goods",
       "index",
       Method::Post,
       true,
       {},
       [](SellerCall& c) { goodsIndexPage(c.stores, c.req, c.res, c.shop); }},
      {"goods",
       "del",
       Method::Post,
       true,
       {"id"},
       [](SellerCall& c) { goodsDeletePage(c.stores, c.req, c.res, c.shop); }},
      {"goods",
       "add",
       Method::Post,
       true,
       {},
       [](SellerCall& c) { goodsAddPage(c.stores, c.req, c.res, c.shop); }},
      {"goods",
       "delpic",
       Method::Post,
       true,
       {"name"},
       [](SellerCall& c) { goodsPictureDeletePage(c.stores, c.req, c.res, c.shop); }},
  };
  return routes;
}

// Finds the page of "/seller_api/<controller>/<action>[/...]" for the
// request's method, checks its session and parameters, and runs it.
void dispatchSellerPage(MallStores& stores, const httplib::Request& req, httplib::Response& res) {
  const auto parts = text::splitNonEmpty(text::toLowerAscii(req.matches[1].str()), "/");
  const bool post = req.method == "POST";
  const SellerRoute* route = nullptr;
  for (const SellerRoute& r : sellerRoutes()) {
    if (parts.size() >= 2 && r.controller == parts[0] && r.action == parts[1] &&
        (r.method == Method::Any || (r.method == Method::Post) == post)) {
      route = &r;
      break;
    }
  }
  SellerCall call{req, res, stores};
  // Pages that don't exist are behind the sign-in too: without a session
  // every page but the sign-in answers the sign-in page.
  if (!route || route->session) {
    auto cookies = requestCookies(req);
    call.shop = stores.sellers.sessionShop(cookies["PHPSESSID"], cookies["seller_auth"]);
    if (call.shop == 0) {
      answer(res, signInPage(""));
      return;
    }
  }
  if (!route) {
    sayText(res, "没有这个页面", 404);
    return;
  }
  for (std::string_view name : route->required) {
    if (!req.has_param(std::string(name))) {
      sayText(res, "缺少参数" + std::string(name), 400);
      return;
    }
  }
  route->handler(call);
}

}  // namespace

int requestSessionShop(MallStores& stores, const httplib::Request& req) {
  auto cookies = requestCookies(req);
  return stores.sellers.sessionShop(cookies["PHPSESSID"], cookies["seller_auth"]);
}

void registerMallService(httplib::Server& server, CloudContext& ctx) {
  auto stores = std::make_shared<MallStores>(ctx);
  registerMallGoodsPages(server, ctx, stores);
  auto seller = [stores](const httplib::Request& req, httplib::Response& res) {
    dispatchSellerPage(*stores, req, res);
  };
  server.Get(R"(/seller_api/(.*))", seller);
  server.Post(R"(/seller_api/(.*))", seller);

  server.Post("/admin/shop/approve",
              [&ctx, stores](const httplib::Request& req, httplib::Response& res) {
                if (!checkAdminToken(req, res, ctx)) return;
                const std::string login = req.get_param_value("login");
                std::string error;
                const int shop = login.empty() ? 0 : stores->sellers.approveShop(login, &error);
                if (shop == 0) {
                  answer(res, "not approved: " + (login.empty() ? "login missing" : error) + "\n",
                         login.empty() ? 400 : 404, kPlainType);
                  return;
                }
                answer(res, "approved login=" + login + " shop=" + std::to_string(shop) + "\n", 200,
                       kPlainType);
              });

  server.Post("/admin/mall/expire",
              [&ctx, stores](const httplib::Request& req, httplib::Response& res) {
                if (!checkAdminToken(req, res, ctx)) return;
                const std::string user = req.get_param_value("username");
                const long n = user.empty() ? -1 : stores->sellers.expireSessions(user);
                if (n < 0) {
                  answer(res, "not expired\n", user.empty() ? 400 : 500, kPlainType);
                  return;
                }
                answer(res, "expired " + std::to_string(n) + "\n", 200, kPlainType);
              });

  // A customer's order, as the mall would take it: the seller's login, and
  // optionally the goods (default: the shop's first), quantity a day
  // (1), first and last day (day stamps; tomorrow and 30 days), customer,
  // telephone, area, address, buyer id, delivery staff (mall id) and state.
  server.Post("/admin/mall/order", [&ctx, stores](const httplib::Request& req,
                                                  httplib::Response& res) {
    if (!checkAdminToken(req, res, ctx)) return;
    const int shop = stores->sellers.shopOf(req.get_param_value("username"));
    if (shop == 0) {
      answer(res, "no such seller\n", 404, kPlainType);
      return;
    }
    MallOrder o;
    o.shopId = shop;
    MallOrderLine line;
    if (const auto goods = digitsParam(req, "goods")) {
      line.goodsId = static_cast<long>(*goods);
    } else {
      const auto all = stores->goods.shopGoods(shop);
      if (!all || all->empty()) {
        answer(res, "the shop has no goods\n", 400, kPlainType);
        return;
      }
      line.goodsId = all->front().id;
    }
    const long long tomorrow = DayStamp::of(SystemClock().now()).addDays(1).seconds;
    line.quantity = static_cast<long>(digitsParam(req, "quantity").value_or(1));
    line.firstDay =
        DayStamp::parse(req.get_param_value("first")).value_or(DayStamp{tomorrow}).seconds;
    line.lastDay = DayStamp::parse(req.get_param_value("last"))
                       .value_or(DayStamp{line.firstDay}.addDays(29))
                       .seconds;
    // The mall's deposit: 0.01 yuan a portion a day.
    const long long fen = line.quantity * ((line.lastDay - line.firstDay) / 86400 + 1);
    line.deposit =
        std::to_string(fen / 100) + "." + (fen % 100 < 10 ? "0" : "") + std::to_string(fen % 100);
    o.lines.push_back(line);
    o.consignee = asText(req.has_param("consignee") ? req.get_param_value("consignee") : "顾客");
    o.tel = req.get_param_value("tel");
    o.area = asText(req.get_param_value("area"));
    o.address = asText(req.get_param_value("address"));
    o.buyerId = static_cast<long>(digitsParam(req, "buyer").value_or(0));
    o.staffId = static_cast<long>(digitsParam(req, "staff").value_or(0));
    o.status = static_cast<int>(digitsParam(req, "status").value_or(1));
    std::string error;
    const auto placed = stores->orders.placeOrder(o, &error);
    if (!placed) {
      answer(res, "not placed: " + error + "\n", 400, kPlainType);
      return;
    }
    answer(res, std::to_string(placed->id) + " " + placed->orderSn + "\n", 200, kPlainType);
  });

  // A customer asks to pause an order (id= or order_sn=) from..to (day
  // stamps; default the day after tomorrow for three days).
  server.Post("/admin/mall/stop", [&ctx, stores](const httplib::Request& req,
                                                 httplib::Response& res) {
    if (!checkAdminToken(req, res, ctx)) return;
    const int shop = stores->sellers.shopOf(req.get_param_value("username"));
    std::optional<MallOrder> order;
    if (const auto id = digitsParam(req, "id")) {
      order = stores->orders.order(shop, static_cast<long>(*id));
    } else if (isDigits(req.get_param_value("order_sn"))) {
      order = stores->orders.orderBySn(shop, req.get_param_value("order_sn"));
    }
    if (shop == 0 || !order) {
      answer(res, "no such order\n", 404, kPlainType);
      return;
    }
    const DayStamp today = DayStamp::of(SystemClock().now());
    const long long from =
        DayStamp::parse(req.get_param_value("from")).value_or(today.addDays(2)).seconds;
    const long long to =
        DayStamp::parse(req.get_param_value("to")).value_or(DayStamp{from}.addDays(2)).seconds;
    const long long asked = DayStamp::parse(req.get_param_value("asked")).value_or(today).seconds;
    if (!stores->orders.requestStop(shop, order->id, asked, from, to)) {
      answer(res, "not requested\n", 400, kPlainType);
      return;
    }
    answer(res, "1\n", 200, kPlainType);
  });

  // A goods item of a shop: username, name, price; answers its id.
  server.Post("/admin/mall/goods", [&ctx, stores](const httplib::Request& req,
                                                  httplib::Response& res) {
    if (!checkAdminToken(req, res, ctx)) return;
    const int shop = stores->sellers.shopOf(req.get_param_value("username"));
    const long id = shop == 0 ? 0
                              : stores->goods.addGoods(shop, asText(req.get_param_value("name")),
                                                       req.get_param_value("price"));
    if (id == 0) {
      answer(res, "not added\n", 400, kPlainType);
      return;
    }
    answer(res, std::to_string(id) + "\n", 200, kPlainType);
  });

  // An order's state changes (received, completed, cancelled): username,
  // id, status.
  server.Post(
      "/admin/mall/status", [&ctx, stores](const httplib::Request& req, httplib::Response& res) {
        if (!checkAdminToken(req, res, ctx)) return;
        const int shop = stores->sellers.shopOf(req.get_param_value("username"));
        const auto id = digitsParam(req, "id");
        const auto status = digitsParam(req, "status");
        if (shop == 0 || !id || !status ||
            !stores->orders.setStatus(shop, static_cast<long>(*id), static_cast<int>(*status))) {
          answer(res, "not changed\n", 400, kPlainType);
          return;
        }
        answer(res, "1\n", 200, kPlainType);
      });

  server.Post("/admin/mall/member",
              [&ctx, stores](const httplib::Request& req, httplib::Response& res) {
                if (!checkAdminToken(req, res, ctx)) return;
                std::string error;
                auto member = memberFrom(req, 0, &error);
                if (!member) {
                  answer(res, error + "\n", 400, kPlainType);
                  return;
                }
                if (!req.has_param("milkstaff")) member->milkstaff = true;
                bool created = false;
                const long id = stores->members.registerMember(*member, &created);
                if (id == 0) {
                  answer(res, "not registered\n", 500, kPlainType);
                  return;
                }
                answer(res, std::to_string(id) + "\n", 200, kPlainType);
              });
}
