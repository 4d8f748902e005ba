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
//   GET  /seller_api/Index/staff?username=M  the mall id of the member with
//        mobile number M, empty when not registered
//   POST /seller_api/index/plreg?reg_type=mobile&...&username=M&...
//        registers a member (a registered mobile number stays as it is);
//        answers "1" when registered now, "0" when it already was
//   POST /seller_api/goods/index, /seller_api/Goods/del?id=N,
//        /seller_api/Goods/add/cid/C   the shop's goods (mall_goods_service.h)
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

void shopId(SellerCall& call) { answer(call.res, std::to_string(call.shop)); }

void newOrder(SellerCall& call) {
  answer(call.res, "");  // no orders are kept yet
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
    const long id = isMobile(mobile) ? call.stores.members.memberId(mobile) : 0;
    answer(call.res, id ? std::to_string(id) : std::string());
  } else {
    answer(call.res, staffSummary(call.stores.members, call.shop));
  }
}

void registerMember(SellerCall& call) {
  std::string error;
  const auto member = memberFrom(call.req, call.shop, &error);
  if (!member) {
    answer(call.res, error, 400);
    return;
  }
  bool created = false;
  if (call.stores.members.registerMember(*member, &created) == 0) {
    answer(call.res, "系统繁忙，请稍后再试", 500);
    return;
  }
  answer(call.res, created ? "1" : "0");
}

const std::vector<SellerRoute>& sellerRoutes() {
  static const std::vector<SellerRoute> routes = {
      {"login", "login", Method::Get, false, {}, signInForm},
      {"login", "login", Method::Post, false, {}, signIn},
      {"index", "shop", Method::Any, true, {}, shopId},
      {"order", "neworder", Method::Any, true, {}, newOrder},
      {"index", "staff", Method::Any, true, {}, staff},
      {"index", "plreg", Method::Post, true, {"username"}, registerMember},
      {"goods", "index", Method::Post, true, {},
       [](SellerCall& c) { goodsIndexPage(c.stores, c.req, c.res, c.shop); }},
      {"goods", "del", Method::Post, true, {"id"},
       [](SellerCall& c) { goodsDeletePage(c.stores, c.req, c.res, c.shop); }},
      {"goods", "add", Method::Post, true, {},
       [](SellerCall& c) { goodsAddPage(c.stores, c.req, c.res, c.shop); }},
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
    answer(res, "没有这个页面", 404);
    return;
  }
  for (std::string_view name : route->required) {
    if (!req.has_param(std::string(name))) {
      answer(res, "缺少参数" + std::string(name), 400);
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
