// The account service "/api.php?action=": version information, sign-in by
// account name or by WeChat open id, and the notice. Requests are POSTs with
// a form body in GBK, ending in "&appid=" + application id + "&sign=" +
// MD5(action + secret + T), T the UTC+8 time rounded down to the signing
// period; the current and the previous period are accepted, nothing older.
//
// "/admin/station/revoke" ends a station's tokens (the operator's action).
//
// Replies are JSON with one member "msg". Error texts are short strings (the
// program shows a "msg" under 21 GBK bytes as an error, quotes included);
// the sign-in object's members are JSON strings, since the program strips
// their first and last character.
#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>

#include "accounts.h"
#include "admin_token.h"
#include "cloud_context.h"
#include "data/clock.h"
#include "data/text.h"
#include "replies.h"
#include "services.h"
#include "station_tokens.h"

namespace {

using json = nlohmann::json;

std::string percentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      bool ok = false;
      std::string byte = text::fromHex(s.substr(i + 1, 2), &ok);
      if (ok && byte.size() == 1) {
        out += byte;
        i += 2;
        continue;
      }
    }
    out.push_back(s[i] == '+' ? ' ' : s[i]);
  }
  return out;
}

// The form body arrives in GBK without URL encoding (percent escapes are
// still resolved, as any form parser does).
std::map<std::string, std::string> parseForm(const std::string& gbkBody) {
  std::map<std::string, std::string> form;
  for (const std::string& pair : text::splitNonEmpty(gbkBody, "&")) {
    std::size_t eq = pair.find('=');
    std::string key = pair.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
    form[text::fromGbk(percentDecode(key))] = text::fromGbk(percentDecode(value));
  }
  return form;
}

std::string msgReply(const json& msg) { return json{{"msg", msg}}.dump(); }

bool signatureOk(const CloudContext& ctx, const std::string& action, const std::string& sign) {
  const Deployment& d = ctx.config().deployment;
  SystemClock clock;
  long long now = clock.unixSeconds();
  long long period = d.signPeriod > 0 ? d.signPeriod : 100;
  long long t = now - now % period;
  for (long long candidate : {t, t - period}) {
    if (text::md5Hex(action + d.signSecret + std::to_string(candidate)) == sign) return true;
  }
  return false;
}

// The sign-in reply for an account row: uid, username, pic, name, fen,
// diary, workhours (in that column order), with a new station token, which
// the program brings to the relay with every command; a short error when no
// token can be drawn or kept.
std::string signInReply(CloudContext& ctx, const MysqlConnection::Row& r) {
  auto col = [&](std::size_t i) { return r[i] ? *r[i] : std::string(); };
  const auto token = issueStationToken(ctx, col(0), col(1));
  if (!token) return msgReply("服务器忙");
  return msgReply(json{{"uid", col(0)},
                       {"user", col(1)},
                       {"pic", col(2)},
                       {"name", col(3)},
                       {"token", *token},
                       {"workhours", col(6)},
                       {"fen", col(4)},
                       {"diary", col(5)}});
}

// The account with its password hash, which lives apart in the credentials
// table (out of the relay's reach).
const char* kAccountColumns =
    "SELECT `u`.`uid`,`u`.`username`,`u`.`pic`,`u`.`name`,`u`.`fen`,`u`.`diary`,`u`.`workhours`,"
    "`c`.`password` FROM `eruyi_user` `u` JOIN `eruyi_credential` `c` ON `c`.`uid`=`u`.`uid` "
    "WHERE ";

std::string login(CloudContext& ctx, const std::map<std::string, std::string>& form) {
  auto user = form.find("user");
  auto pass = form.find("password");
  if (user == form.end() || pass == form.end() || user->second.empty()) {
    return msgReply("缺少账号");
  }
  auto conn = ctx.adminConnection("wz");
  std::vector<MysqlConnection::Row> rows;
  if (!conn->isOpen() || !conn->run(std::string(kAccountColumns) + "`u`.`username`='" +
                                        conn->escape(user->second) + "'",
                                    &rows)) {
    return msgReply("服务器忙");
  }
  if (rows.empty()) return msgReply("账号不存在");
  if (!rows[0][7] || !verifyPassword(pass->second, *rows[0][7])) return msgReply("密码错误");
  return signInReply(ctx, rows[0]);
}

std::string wxLogin(CloudContext& ctx, std::map<std::string, std::string>& form) {
  auto openid = form.find("openid");
  if (openid == form.end() || openid->second.empty()) return msgReply("缺少openid");
  // The access token must be one the mall's login check issued for this open
  // id after a confirmed scan.
  if (!ctx.redeemWxToken(form["access_token"], openid->second)) return msgReply("授权无效");
  auto conn = ctx.adminConnection("wz");
  std::vector<MysqlConnection::Row> rows;
  if (!conn->isOpen() || !conn->run(std::string(kAccountColumns) + "`c`.`openid`='" +
                                        conn->escape(openid->second) + "'",
                                    &rows)) {
    return msgReply("服务器忙");
  }
  if (rows.empty()) return msgReply("微信未绑定账号");
  return signInReply(ctx, rows[0]);
}

}  // namespace

void registerAccountService(httplib::Server& server, CloudContext& ctx) {
  server.Post("/api.php", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string action = req.get_param_value("action");
    auto form = parseForm(req.body);
    std::string body;
    if (form["appid"] != ctx.config().deployment.appId) {
      body = msgReply("应用ID错误");
    } else if (!signatureOk(ctx, action, form["sign"])) {
      body = msgReply("签名错误");
    } else if (action == "ini") {
      const CloudConfig& c = ctx.config();
      body = msgReply(
          json{{"app_bb", c.iniVersion}, {"app_nshow", c.iniText}, {"app_nurl", c.iniUrl}});
    } else if (action == "login") {
      body = login(ctx, form);
    } else if (action == "wx_login") {
      body = wxLogin(ctx, form);
    } else if (action == "notice") {
      body = msgReply(json::array({json{{"content", ctx.config().notice}}}));
    } else {
      body = msgReply("未知操作");
    }
    res.set_content(body, "application/json; charset=utf-8");
  });

  // The operator's revoke: every program signed in as the station is signed
  // out of the relay (header X-Admin-Token; username=U).
  server.Post("/admin/station/revoke", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (!checkAdminToken(req, res, ctx)) return;
    const std::string user = req.get_param_value("username");
    unsigned long long revoked = 0;
    if (!isValidAccountName(user)) {
      res.status = 400;
      res.set_content("invalid account name\n", "text/plain; charset=utf-8");
    } else if (!revokeStationTokens(ctx, user, nullptr, &revoked)) {
      res.status = 500;
      res.set_content("not revoked\n", "text/plain; charset=utf-8");
    } else {
      res.set_content("revoked " + std::to_string(revoked) + "\n", "text/plain; charset=utf-8");
    }
  });
}
