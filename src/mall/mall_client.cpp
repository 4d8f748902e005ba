/*
 * Wraps the mall's seller API: each request joins the slash-trimmed mall base with a path, sends
 * it through HttpAccess, usually with the session's cookie, and reads the reply. call returns the
 * raw body, while ask turns a reply into a MallAnswer that separates non-200 replies, the sign-in
 * page and usable text. The order methods that take ids refuse non-digit ids through refused
 * before any request, and free text goes out percent-encoded by queryValue or urlEncode. The login
 * cookie comes back from login and is held by the MallSession passed in.
 */
#include "mall/mall_client.h"

#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_constants.h"
#include "station/mall_session.h"

namespace {

constexpr HttpMethod kGet = HttpMethod::Get;
constexpr HttpMethod kPost = HttpMethod::Post;

constexpr std::string_view kSignInPageTitle = "登录 - 商户管理系统";

}  // namespace

// Trailing slashes are stripped once here, so every path below can start with "/" without doubling
// it.
MallClient::MallClient(HttpAccess& http, std::string mallBase, const MallSession& session)
    : http_(http), base_(std::move(mallBase)), session_(session) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

// The body is returned whatever the status; callers that must tell failures apart use ask or pass
// an HttpReply.
std::string MallClient::call(const std::string& pathAndQuery, HttpMethod method,
                             const std::string& body, const std::string& cookie) {
  HttpRequest req;
  req.url = base_ + pathAndQuery;
  req.method = method;
  req.body = body;
  req.cookies = cookie;
  return http_.request(req);
}

// The result is the cookie the reply sets; the body is not read, so the caller judges the sign-in
// from that cookie.
std::string MallClient::login(const std::string& user, const std::string& password) {
  HttpRequest req;
  req.url = base_ + "/seller_api/Login/login";
  req.method = kPost;
  // The values are form-encoded so that a password holding "&", "=" or "%"
  // arrives as typed; plain letters and digits go out unchanged.
  req.body = "username=" + queryValue(user) + "&password=" + queryValue(password);
  // No cookie: an old session must not make a wrong account look signed in.
  req.cookies = std::nullopt;
  HttpReply reply;
  http_.request(req, &reply);
  return reply.cookies;
}

std::string MallClient::shopId(const std::string& cookie) {
  // A shop id is a number. Anything else (the sign-in page that an expired
  // cookie gets, an error page) is no shop id, wherever it is tested.
  const std::string answer = text::trim(call("/seller_api/Index/shop", kGet, {}, cookie));
  return isDigits(answer) ? answer : std::string();
}

// Same check as the overload, with the session's current cookie.
std::string MallClient::shopId() { return shopId(session_.cookie()); }

std::string MallClient::newOrderProbe(const std::string& shopId) {
  // The shop id comes from the service; a digit id goes out unchanged, any
  // other text is percent-encoded so it can't add parameters of its own.
  return call("/seller_api/Order/neworder?shop=" + queryValue(shopId), kPost, {},
              session_.cookie());
}

// The title may appear anywhere in the body to count.
bool MallClient::isSignInPage(std::string_view answer) {
  return answer.find(kSignInPageTitle) != std::string_view::npos;
}

MallAnswer MallClient::staffIds() {
  return ask("/seller_api/Index/staff", kGet, {}, session_.cookie());
}

// A number that is not digits gives an empty string without a request; digits go into the query
// unencoded.
std::string MallClient::lookupStaffMallId(std::string_view mobile) {
  const std::string number = mobileNumber(mobile);
  if (number.empty()) return {};
  return call("/seller_api/Index/staff?username=" + number, kGet, {}, session_.cookie());
}

// Failures come back with ok unset and error filled in; ok means only a 200 status, and the
// trimmed body is left for the caller to read, as registerStaffOnMall does with 1 and 0.
MallAnswer MallClient::registerStaffMember(std::string_view mobile, std::string_view name,
                                           long long unixSeconds) {
  MallAnswer a;
  const std::string number = mobileNumber(mobile);
  if (number.empty()) {
    a.error = "手机号码不是数字";
    return a;
  }
  const std::string shop = session_.shopId();
  if (shop.empty()) {
    a.error = "商城未开通或未登录";
    return a;
  }
  HttpRequest req;
  req.url = base_ + registrationQuery(number, name, shop, unixSeconds);
  req.method = kPost;
  req.cookies = session_.cookie();
  HttpReply reply;
  const std::string body = text::utf8ToLocal(http_.request(req, &reply));
  if (isSignInPage(body)) {
    a.signInPage = true;
    a.error = "商城登录已失效";
  } else if (reply.status.rfind("200", 0) == 0) {
    a.ok = true;
    a.text = text::trim(body);
  } else {
    // The mall says why it refused a member in a short text; a page or
    // nothing at all is a failure of the service or the network.
    const std::string why = text::trim(body);
    // Refusal text counts as the mall's reason only if it is non-empty, at most 40 code points and
    // free of '<', so an HTML page is replaced by the generic message.
    const bool reason =
        !why.empty() && text::toCodePoints(why).size() <= 40 && why.find('<') == std::string::npos;
    a.error = reason ? why : "网络或服务器错误";
  }
  return a;
}

std::string MallClient::goodsIndex(HttpReply* reply) {
  HttpRequest req;
  req.url = base_ + "/seller_api/goods/index";
  req.method = kPost;
  req.cookies = session_.cookie();
  return http_.request(req, reply);
}

// Only a trimmed answer of exactly 1 counts as deleted; a non-digit id returns false without a
// request.
bool MallClient::deleteGoods(const std::string& goodsId) {
  if (!isDigits(goodsId)) return false;
  return text::trim(call("/seller_api/Goods/del?id=" + goodsId, kPost, {}, session_.cookie())) ==
         "1";
}

MallAnswer MallClient::deletePicture(const std::string& fileName) {
  // The file name travels percent-encoded in a form body; clearSlot reads the answer's text.
  return ask("/seller_api/Goods/delpic", kPost, "name=" + queryValue(fileName), session_.cookie());
}

// The form is built in local encoding and sent as UTF-8; its status is left to the caller through
// reply.
std::string MallClient::addGoods(const std::string& form, HttpReply* reply) {
  HttpRequest req;
  req.url = base_ + "/seller_api/Goods/add/cid/3";
  req.method = kPost;
  req.body = text::localToUtf8(form);
  req.cookies = session_.cookie();
  return http_.request(req, reply);
}

// One part, opened by the boundary delimiter also named in uploadPicture's Content-Type header and
// closed by that delimiter plus "--".
std::string MallClient::pictureUploadBody(const std::string& fileName, const std::string& bytes) {
  const std::string delimiter = std::string("--") + kUploadBoundary;
  return delimiter + "\r\nContent-Disposition: form-data; name='file'; filename='" + fileName +
         "'\r\n\r\n" + bytes + "\r\n\r\n" + delimiter + "--";
}

// Needs no session: the caller gives the full address and cookie. Success needs status 200 and an
// answer that, once converted to local text, starts with 上传成功.
bool MallClient::uploadPicture(HttpAccess& http, const std::string& url, const std::string& cookie,
                               const std::string& fileName, const std::string& bytes) {
  HttpRequest req;
  req.url = url;
  req.method = kPost;
  req.extraHeaders = std::string("Content-Type:multipart/form-data; boundary=") + kUploadBoundary;
  req.bodyBytes = pictureUploadBody(fileName, bytes);
  req.cookies = cookie;
  HttpReply reply;
  const std::string answer = text::utf8ToLocal(http.fetch(req, &reply));
  return reply.statusCode == 200 && answer.rfind("上传成功", 0) == 0;
}

// Only the name is encoded here, from local text to UTF-8 and then URL-encoded; the mobile arrives
// as digits from registerStaffMember, and regdate and lastdate carry the same Unix seconds.
std::string MallClient::registrationQuery(std::string_view mobile, std::string_view name,
                                          std::string_view shopId, long long unixSeconds) {
  const std::string time = std::to_string(unixSeconds);
  return "/seller_api/index/plreg?reg_type=mobile&wechat_subscribe=0&username=" +
         std::string(mobile) + "&salt=" + mall::kRegistrationSalt +
         "&password=" + mall::kRegistrationPasswordDigest +
         "&checked=1&address_id=0&nickname=" + text::urlEncode(text::localToUtf8(name)) +
         "&sex=0&is_agent=0&pid=0&agent_level=0&total_bonus=0.000&points=0&cash_points=0"
         "&predeposit=0.00&use_predeposit=0.00&wish=0&regdate=" +
         time + "&lastdate=" + time +
         "&groupid=0&areaid=0&message=5&islock=0&milkstation=" + std::string(shopId) +
         "&staff=0&milkstaff=1";
}

// Unreserved characters stay; every other byte becomes %XY in uppercase hex, so "a&b" becomes
// "a%26b", and each byte of a multi-byte UTF-8 character is encoded on its own.
std::string MallClient::queryValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// Whitespace around the number is trimmed: " 138 " yields "138", while "138-1" yields an empty
// string.
std::string MallClient::mobileNumber(std::string_view mobile) {
  std::string number = text::trim(mobile);
  return isDigits(number) ? number : std::string();
}

// ---- mall orders ----------------------------------------------------------------

MallAnswer MallClient::ask(const std::string& pathAndQuery, HttpMethod method,
                           const std::string& body, const std::string& cookie,
                           const std::atomic<bool>* cancel) {
  HttpRequest req;
  req.url = base_ + pathAndQuery;
  req.method = method;
  req.body = body;
  req.cookies = cookie;
  req.cancel = cancel;
  HttpReply reply;
  MallAnswer a;
  a.text = http_.request(req, &reply);
  // Any status not starting with 200 drops the body; an empty status means no reply arrived and
  // becomes "no answer".
  if (reply.status.rfind("200", 0) != 0) {
    a.text.clear();
    a.error = reply.status.empty() ? std::string("no answer") : reply.status;
    return a;
  }
  // A 200 reply holding the sign-in title has its text dropped, so callers can't take the page for
  // data.
  if (isSignInPage(a.text)) {
    a.signInPage = true;
    a.text.clear();
    a.error = "商城登录已失效";
    return a;
  }
  a.ok = true;
  return a;
}

namespace {

// An answer that carries only the reason, for arguments rejected before any request.
MallAnswer refused(const char* why) {
  MallAnswer a;
  a.error = why;
  return a;
}

}  // namespace

// cancel is passed into the request, so the caller can end the call while it waits.
MallAnswer MallClient::latestOrderNo(const std::string& shopId, const std::string& cookie,
                                     const std::atomic<bool>* cancel) {
  if (!isDigits(shopId)) return refused("no shop id");
  return ask("/seller_api/order/neworder?shopid=" + shopId, kPost, {}, cookie, cancel);
}

MallAnswer MallClient::orderList(const std::string& query) {
  return ask("/seller_api/Order/index?" + query, kPost, {}, session_.cookie());
}

MallAnswer MallClient::assignOrder(const std::string& orderId, const std::string& stationStaffId) {
  if (!isDigits(orderId) || !isDigits(stationStaffId)) return refused("ids are not digits");
  return ask("/seller_api/Order/batchupdate", kPost,
             "id=" + orderId + "&transport_num=" + stationStaffId, session_.cookie());
}

MallAnswer MallClient::orderDetail(const std::string& orderId) {
  if (!isDigits(orderId)) return refused("the order id is not digits");
  return ask("/seller_api/Order/show_order/id/" + orderId, kPost, {}, session_.cookie());
}

// agree=1 approves the stop, agree=3 declines it.
MallAnswer MallClient::answerStop(const std::string& orderId, bool approve) {
  if (!isDigits(orderId)) return refused("the order id is not digits");
  return ask("/seller_api/Order/stoporder", kPost,
             "id=" + orderId + (approve ? "&agree=1" : "&agree=3"), session_.cookie());
}

// Same endpoint as answerStop, sent with cx=1 in place of agree.
MallAnswer MallClient::stopDates(const std::string& orderId) {
  if (!isDigits(orderId)) return refused("the order id is not digits");
  return ask("/seller_api/Order/stoporder", kPost, "cx=1&id=" + orderId, session_.cookie());
}

MallAnswer MallClient::updateStaff(const std::string& orderId, const std::string& mallStaffId) {
  if (!isDigits(orderId) || !isDigits(mallStaffId)) return refused("ids are not digits");
  return ask("/seller_api/order/update_staff?orderid=" + orderId + "&staffid=" + mallStaffId, kGet,
             {}, session_.cookie());
}

// endDay may be empty, which sends startdate alone; startDay must always be digits.
MallAnswer MallClient::soldGoods(const std::string& startDay, const std::string& endDay) {
  if (!isDigits(startDay) || (!endDay.empty() && !isDigits(endDay))) {
    return refused("days are not digits");
  }
  return ask("/seller_api/goods/allgoods", kPost,
             "startdate=" + startDay + (endDay.empty() ? "" : "&enddate=" + endDay),
             session_.cookie());
}
