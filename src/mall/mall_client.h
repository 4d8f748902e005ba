// The mall service's seller interface ("/seller_api/..."), one call per
// endpoint. Every call but the sign-in sends the cookies of the mall
// session; answers are returned as received (empty on a network failure).
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "data/http_access.h"

class HttpAccess;
class MallSession;

// An answer of a seller page, told apart from a failure: `ok` only when the
// service answered 200 with something other than its sign-in page.
struct MallAnswer {
  bool ok = false;
  bool signInPage = false;  // the session has run out
  std::string text;         // the body (UTF-8), empty when the call failed
  std::string error;        // why it failed
};

class MallClient {
 public:
  MallClient(HttpAccess& http, std::string mallBase, const MallSession& session);

  // POST "/seller_api/Login/login" with no cookie. Returns the cookies the
  // response set ("a=1; b=2"); the sign-in succeeded exactly when that is
  // not empty, whatever the body says.
  std::string login(const std::string& user, const std::string& password);
  // GET "/seller_api/Index/shop": the shop id, as received. The first form
  // uses the given cookies instead of the session's (right after a sign-in).
  std::string shopId(const std::string& cookie);
  std::string shopId();
  // POST "/seller_api/Order/neworder?shop=" + shop id, no body.
  std::string newOrderProbe(const std::string& shopId);
  // The service answers an expired session with its sign-in page.
  static bool isSignInPage(std::string_view answer);
  // GET "/seller_api/Index/staff": the text about the shop's staff ids.
  MallAnswer staffIds();
  // GET "/seller_api/Index/staff?username=" + mobile: the staff member's
  // mall id, empty when the number is not registered. A mobile number is
  // digits (blanks around it are ignored); anything else is refused without
  // a request, so no typed text can add parameters to the query.
  std::string lookupStaffMallId(std::string_view mobile);
  // POST the bulk registration of one staff member. The mall answers "1"
  // when it registered the member now and "0" when the number already was;
  // a refusal's `error` is the mall's reason ("手机号码有误") when it gave
  // one. Refused without a request when the mobile number is not digits or
  // the session has no shop id: the member is registered to the station's
  // own shop, which the mall checks against the signed-in seller's.
  MallAnswer registerStaffMember(std::string_view mobile, std::string_view name,
                                 long long unixSeconds);

  // POST "/seller_api/goods/index" with no body: the shop's goods, six items
  // each; *reply holds the status.
  std::string goodsIndex(HttpReply* reply);
  // POST "/seller_api/Goods/del?id=" + goods number, no body. A number that
  // is not digits is refused without a request. True when the service
  // answered "1" (deleted).
  bool deleteGoods(const std::string& goodsId);
  // POST "/seller_api/Goods/delpic" with "name=" + a picture's file name
  // ("<product>-<slot>.jpg"): the shop's picture is taken out of its goods
  // and its picture store; "1" when done.
  MallAnswer deletePicture(const std::string& fileName);
  // POST "/seller_api/Goods/add/cid/3" with the goods form (already
  // encoded); the answer, "新增成功" and the new number on success.
  std::string addGoods(const std::string& form, HttpReply* reply);

  // ---- mall orders -------------------------------------------------------
  // Every call below sends the given cookie (the poller's comes from the
  // settings file) or the session's. Ids that go into a path or a body are
  // digits; anything else is refused without a request.

  // POST "/seller_api/order/neworder?shopid=" + shop id: the shop's latest
  // order number.
  MallAnswer latestOrderNo(const std::string& shopId, const std::string& cookie,
                           const std::atomic<bool>* cancel = nullptr);
  // POST "/seller_api/Order/index?" + query (built by the caller).
  MallAnswer orderList(const std::string& query);
  // POST "/seller_api/Order/batchupdate" id=&transport_num=.
  MallAnswer assignOrder(const std::string& orderId, const std::string& stationStaffId);
  // POST "/seller_api/Order/show_order/id/" + id.
  MallAnswer orderDetail(const std::string& orderId);
  // POST "/seller_api/Order/stoporder" id=&agree=1 (approve) or 3 (refuse).
  MallAnswer answerStop(const std::string& orderId, bool approve);
  // POST "/seller_api/Order/stoporder" cx=1&id=: the order's stop dates.
  MallAnswer stopDates(const std::string& orderId);
  // GET "/seller_api/order/update_staff?orderid=&staffid=".
  MallAnswer updateStaff(const std::string& orderId, const std::string& mallStaffId);
  // POST "/seller_api/goods/allgoods" startdate=[&enddate=].
  MallAnswer soldGoods(const std::string& startDay, const std::string& endDay);

  // The registration path and query of one staff member: the mobile number,
  // the fixed salt and password digest, the name's UTF-8 bytes each as
  // "%XX", the time as both registration and last date, and the shop id as
  // "milkstation".
  static std::string registrationQuery(std::string_view mobile, std::string_view name,
                                       std::string_view shopId, long long unixSeconds);
  // A value made safe for a query string or form body: letters, digits and
  // "-._~" stay, every other byte becomes "%XX". Digits pass unchanged.
  static std::string queryValue(std::string_view value);
  // A mobile number as it goes into a query: trimmed, digits only; empty
  // when it is not one.
  static std::string mobileNumber(std::string_view mobile);

  // The multipart form of one picture upload, as the mall and the staff
  // site take it: one part "file" with the file name, the bytes, and the
  // closing boundary.
  static constexpr const char* kUploadBoundary = "----WebKitFormBoundaryCznr39h1oUlUvOGG";
  static std::string pictureUploadBody(const std::string& fileName, const std::string& bytes);
  // POSTs a picture to an upload address ("/upload.php?shop=...") with the
  // given cookies. True only when the service answered 200 and "上传成功":
  // anything else (no answer, an error page, a refusal) is a failed upload.
  static bool uploadPicture(HttpAccess& http, const std::string& url, const std::string& cookie,
                            const std::string& fileName, const std::string& bytes);

 private:
  std::string call(const std::string& pathAndQuery, HttpMethod method, const std::string& body,
                   const std::string& cookie);
  MallAnswer ask(const std::string& pathAndQuery, HttpMethod method, const std::string& body,
                 const std::string& cookie, const std::atomic<bool>* cancel = nullptr);

  HttpAccess& http_;
  std::string base_;
  const MallSession& session_;
};
