#include "shell/sign_in.h"

#include "data/json_reader.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "people/staff_admin.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

const char* kNoNetwork = "没有联网或服务器维护，请稍候重试！";

// A JSON string's text without its first and last character (its quotes).
std::string stripEnds(const std::string& s) {
  return s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
}

std::string msgOf(const std::string& reply) {
  JsonReader json;
  if (!json.parse(reply)) return {};
  return json.getJson("msg");
}

bool hasAsciiLetter(const std::string& s) {
  for (char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

}  // namespace

bool roleMayEnterOrders(const std::string& role) { return mayDo(role, Duty::EnterOrders); }

SignIn::SignIn(AppContext& app) : app_(app) {}

bool SignIn::signInClicked(const std::string& account, const std::string& password) {
  if (finished_) return false;
  return hasAsciiLetter(account) ? accountSignIn(account, password)
                                 : staffSignIn(account, password);
}

bool SignIn::fillFromMsg(const std::string& msgJson, Session& c) {
  // A short "msg" is the service's error text: shown as it is, quotes and
  // all. An empty one means no answer at all.
  if (msgJson.empty()) {
    app_.prompts().message(kNoNetwork);
    return false;
  }
  if (text::gbkLength(msgJson) < 21) {
    app_.prompts().message(msgJson);
    return false;
  }
  JsonReader msg;
  if (!msg.parse(msgJson)) return false;
  c.uid = stripEnds(msg.getJson("uid"));
  c.user = stripEnds(msg.getJson("user"));
  c.pic = stripEnds(msg.getJson("pic"));
  c.name = stripEnds(msg.getJson("name"));
  c.token = text::replaceAll(msg.getJson("token"), "\"", "");
  c.fen = text::replaceAll(msg.getJson("fen"), "\"", "");
  c.workhours = msg.getJson("workhours");
  // An answer without an account can't be signed in with.
  return !c.user.empty();
}

bool SignIn::accountSignIn(const std::string& account, const std::string& password) {
  Session c;
  const std::string msg =
      msgOf(app_.account().call("login", {{"user", account}, {"password", password}}));
  if (!fillFromMsg(msg, c)) return false;
  c.password = password;
  c.role = kHolderRole;
  // Remembered for staff and QR sign-in on this machine.
  app_.remembered().save({account, password});
  return finishSignIn(c);
}

bool SignIn::staffSignIn(const std::string& staffId, const std::string& password) {
  auto remembered = app_.remembered().load();
  if (!remembered) return false;
  Session c;
  c.password = remembered->password;
  const std::string msg = msgOf(app_.account().call(
      "login", {{"user", remembered->user}, {"password", remembered->password}}));
  if (!fillFromMsg(msg, c)) return false;
  JsonReader msgJson;
  msgJson.parse(msg);
  c.fen = stripEnds(msgJson.getJson("diary"));
  // The staff row is read as the station just signed in; a staff sign-in
  // that goes no further leaves no token behind.
  const std::string earlierToken = app_.relay().stationToken();
  app_.relay().setStationToken(c.token);
  struct TokenBack {
    RelayClient& relay;
    const std::string& token;
    bool keep = false;
    ~TokenBack() {
      if (!keep) relay.setStationToken(token);
    }
  } tokenBack{app_.relay(), earlierToken};

  // Staff ids are numbers. The database would read "1' -- x" or "1 " as the
  // number 1, so anything but digits (blanks around them aside) names nobody.
  const std::string id = text::trim(staffId);
  if (!isDigits(id)) return false;
  const RelayRead rows = app_.relay().query(
      "hrdb", "staff", "`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, `pass`",
      // Only this station's staff: an id and password of another station's
      // staff member must not open this station.
      "`id`=" + sqlQuote(id) + " and `milkuser`=" + sqlQuote(remembered->user));
  if (!rows) {
    // Not "no such staff member": the cloud could not be asked.
    app_.prompts().message(kNoNetwork);
    return false;
  }
  // Telephone, address and papers may be empty: the fields are read with
  // their empty ones, the last row wins.
  std::vector<std::string> row;
  for (std::vector<std::string>& r : RelayClient::splitReply(rows.text)) row = std::move(r);
  if (row.size() != 8) return false;
  c.staff = {row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]};
  // Staff digests were made over the GBK bytes of the password.
  if (text::md5Hex(text::toGbk(text::trim(password))) != c.staff.pass) {
    app_.prompts().message("密码错误");
    return false;
  }
  // The post becomes the role only when it is one of the staff posts: a
  // row saved as "超级管理员" (or anything else) gets no duty at all, and
  // the status line names the post it was refused.
  c.role = StaffAdmin::isStaffPost(c.staff.post) ? c.staff.post : std::string();
  c.orderEntryAllowed = roleMayEnterOrders(c.role);
  tokenBack.keep = finishSignIn(c);
  return tokenBack.keep;
}

std::string SignIn::qrLogin(const std::string& loginReply) {
  const std::size_t sep = loginReply.find("|||||");
  const std::string token = loginReply.substr(0, sep);
  const std::string openid = sep == std::string::npos ? "" : loginReply.substr(sep + 5);
  return msgOf(
      app_.account().call("wx_login", {{"openid", openid}, {"access_token", token}, {"inv", "1"}}));
}

bool SignIn::completeQrSignIn(const std::string& msgJson) {
  if (finished_) return false;
  auto remembered = app_.remembered().load();
  if (!remembered) return false;
  Session c;
  c.password = remembered->password;
  if (!fillFromMsg(msgJson, c)) return false;
  c.role = kHolderRole;
  return finishSignIn(c);
}

bool SignIn::finishSignIn(Session& c) {
  bool expected = false;
  if (!finished_.compare_exchange_strong(expected, true)) return false;
  if (c.role == kHolderRole) c.orderEntryAllowed = true;
  c.splitWorkhours();
  // Every relay command from now on is the signed-in station's.
  app_.relay().setStationToken(c.token);
  app_.session().assign(c);
  if (onSignedIn) onSignedIn();
  return true;
}
