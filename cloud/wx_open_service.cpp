// The WeChat open platform's QR sign-in, as far as the station program uses
// it, and the mall's "/loginyz.php" that turns the platform's code into an
// access token and open id.
//
//   GET  /connect/qrconnect?appid=&redirect_uri=&response_type=code&scope=snsapi_login&state=S
//        the sign-in page: a new QR code (uuid) for state S
//   GET  /connect/qrcode/<uuid>           the QR code picture (PNG)
//   GET  /connect/l/qrconnect?uuid=U[&wait=N]
//        long poll: answers as soon as a scan of U is confirmed, else after
//        [cloud] wx_poll_seconds (default 20); "wait" shortens that (never
//        lengthens it), so tests need not sit out the full poll. Each poll
//        that waits holds one of the listener's workers, so there are at
//        most kMaxWaitingPolls of them at once, kMaxWaitingPollsPerAddress
//        from one address; one over the bound is answered at once, as a
//        wait that ran out, with 429 (the program pauses and asks again)
//   GET  /loginyz.php?code=C&state=S     (mall) token + "|||||" + open id, once
//   POST /admin/wx/confirm                openid=O[&state=S], header X-Admin-Token:
//        stands for a phone scanning and confirming the QR code of state S
//        (default: the QR page shown last)
//
// The QR codes shown, the codes a confirmed scan grants and the access
// tokens are kept in the database (tables `wz`.`wx_scan`, `wx_grant`,
// `wx_access_token`), so that every instance of the service in front of
// it serves every step: the page may come from one, the phone's scan reach
// another and the poll a third. QR codes and unspent codes are forgotten a
// few minutes after they were made, as the real platform does. A waiting
// poll looks at the database every kRecheck; a scan confirmed by this same
// process wakes it at once. Only the bound on waiting polls is this
// process's own: it protects this process's workers.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "admin_token.h"
#include "cloud_context.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "qr_png.h"
#include "replies.h"
#include "services.h"
#include "store_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQrLifetimeMinutes = 5;
constexpr int kCodeLifetimeMinutes = 5;
constexpr std::size_t kMaxQrCodes = 10000;  // a flood of page loads can't eat the memory
// How often a waiting poll looks at the database (and at whether the
// process is stopping).
constexpr auto kRecheck = std::chrono::milliseconds(250);
// The main listener has 64 workers; the waiting polls may hold a quarter of
// them, so the relay, the account service and the mall keep the rest.
constexpr int kMaxWaitingPolls = 16;
constexpr int kMaxWaitingPollsPerAddress = 4;

// Set when the process is stopping. The server's is_running() can't serve:
// it stays true until every handler has returned.
std::atomic<bool> gStopping{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// WeChat open ids are letters, digits, "-" and "_".
bool isOpenId(const std::string& s) {
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

// A scan's uuid and a granted code: letters and digits, as this service
// makes them. Anything else names nothing, without asking the database.
bool isToken(const std::string& s) {
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// What this process keeps: the bound on its waiting polls, and a wake-up for
// them when it confirms or spends a scan itself.
struct WxOpenState {
  std::mutex mutex;
  std::condition_variable changed;              // a scan was confirmed or a code spent here
  int waitingPolls = 0;                         // long polls waiting now
  std::map<std::string, int> waitingByAddress;  // the same, by caller's address

  // Takes a place for a waiting poll from this address, unless the bounds
  // are reached; giveBackPoll returns it.
  bool takePoll(const std::string& address) {
    std::lock_guard lock(mutex);
    int& mine = waitingByAddress[address];
    if (waitingPolls >= kMaxWaitingPolls || mine >= kMaxWaitingPollsPerAddress) {
      if (mine == 0) waitingByAddress.erase(address);
      return false;
    }
    ++mine;
    ++waitingPolls;
    return true;
  }
  void giveBackPoll(const std::string& address) {
    std::lock_guard lock(mutex);
    --waitingPolls;
    if (--waitingByAddress[address] <= 0) waitingByAddress.erase(address);
  }
  void wake() {
    std::lock_guard lock(mutex);
    changed.notify_all();
  }
};

// Where a QR code stands, read from the database.
enum class ScanStatus { Gone, Waiting, Confirmed, Failed };

ScanStatus scanStatus(CloudContext& ctx, const std::string& uuid, std::string* code) {
  if (!isToken(uuid)) return ScanStatus::Gone;
  StoreConnection c(ctx, "wz");
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `code` FROM `wx_scan` WHERE `uuid`=" + c.q(uuid) + " AND `expires`>NOW()",
             &rows)) {
    return ScanStatus::Failed;
  }
  if (rows.empty()) return ScanStatus::Gone;
  if (!rows[0][0] || rows[0][0]->empty()) return ScanStatus::Waiting;
  *code = *rows[0][0];
  return ScanStatus::Confirmed;
}

const char* kPageHead =
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<style>\n"
    "body{margin:0;background:#333;color:#fff;font-family:\"Microsoft YaHei\",sans-serif;"
    "text-align:center}\n"
    ".title{font-size:20px;margin:60px 0 24px}\n"
    ".qrcode{width:280px;height:280px}\n.lightBorder{border:1px solid #e2e2e2}\n"
    ".info p{font-size:13px;line-height:1.8em;margin:0}\n"
    "</style>\n";

std::string wxPage(const std::string& body) { return htmlPage("微信登录", body, kPageHead); }

std::string errorPage(const std::string& message) {
  return wxPage(
      "<div class=\"main impowerBox\">\n  <div class=\"title\">微信登录</div>\n"
      "  <div class=\"errorBox\"><p class=\"error_msg\">" +
      message + "</p></div>\n</div>\n");
}

// The sign-in page. The program reads the picture's address from the img tag
// and the long-poll address from the "fordevtool" line, so both keep exactly
// this form.
std::string signInPage(const std::string& wxOpenBase, const std::string& uuid) {
  return wxPage(
      "<div class=\"main impowerBox\">\n"
      "  <div class=\"loginPanel normalPanel\">\n"
      "    <div class=\"title\">微信登录</div>\n"
      "    <div class=\"waiting panelContent\">\n"
      "      <div class=\"wrp_code\"><img class=\"qrcode lightBorder\" src=\"/connect/qrcode/" +
      uuid +
      "\" /></div>\n"
      "      <div class=\"info\">\n"
      "        <div class=\"status status_browser js_status normal\" id=\"wx_default_tip\">\n"
      "          <p>请使用微信扫描二维码登录</p>\n"
      "          <p>“奶站管理系统”</p>\n"
      "        </div>\n"
      "      </div>\n"
      "    </div>\n"
      "  </div>\n"
      "</div>\n"
      "<script>\n"
      "\tvar fordevtool = \"" +
      wxOpenBase + "/connect/l/qrconnect?uuid=" + uuid +
      "\"\n"
      "\tconsole.log('devtool use', fordevtool)\n"
      "</script>\n");
}

std::string pollAnswer(int errcode, const std::string& code = {}) {
  return "window.wx_errcode=" + std::to_string(errcode) + ";window.wx_code='" + code + "';";
}

// The long poll's answer: as soon as the QR code's scan is confirmed (405 and
// the code), or when it is unknown or expires (402), else after the wait
// (408; also when the database could not be asked meanwhile).
std::string pollStatus(CloudContext& ctx, WxOpenState& st, const std::string& uuid,
                       std::chrono::seconds wait) {
  const auto deadline = Clock::now() + wait;
  std::string code;
  for (;;) {
    switch (scanStatus(ctx, uuid, &code)) {
      case ScanStatus::Gone:
        return pollAnswer(402);
      case ScanStatus::Confirmed:
        return pollAnswer(405, code);
      case ScanStatus::Waiting:
      case ScanStatus::Failed:
        break;
    }
    if (Clock::now() >= deadline || gStopping.load()) return pollAnswer(408);
    // Waits in short slices: another instance's confirmation shows only in
    // the database, and a stopping server is not held up by polls.
    std::unique_lock lock(st.mutex);
    st.changed.wait_until(lock, std::min(deadline, Clock::now() + kRecheck));
  }
}

}  // namespace

void registerWxOpenService(httplib::Server& server, CloudContext& ctx) {
  auto st = std::make_shared<WxOpenState>();

  server.Get("/connect/qrconnect", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const Deployment& d = ctx.config().deployment;
    std::string error;
    if (req.get_param_value("appid") != d.wxAppId) {
      error = "AppID参数错误";
    } else if (req.get_param_value("redirect_uri").empty()) {
      error = "redirect_uri参数错误";
    } else if (req.get_param_value("scope") != "snsapi_login") {
      error = "Scope参数错误或没有Scope权限";
    } else if (req.get_param_value("response_type") != "code") {
      error = "response_type参数错误";
    } else if (req.get_param_value("state").size() > 128) {
      error = "state参数过长";
    }
    if (!error.empty()) {
      answer(res, errorPage(error));
      return;
    }
    const std::string state = req.get_param_value("state");
    const auto uuid = randomAlnum(16);
    StoreConnection c(ctx, "wz");
    // What has expired goes as new codes come (a little at a time, so no
    // page load waits on a long delete).
    c.run("DELETE FROM `wx_scan` WHERE `expires`<NOW() LIMIT 100");
    c.run("DELETE FROM `wx_grant` WHERE `expires`<NOW() LIMIT 100");
    std::vector<MysqlConnection::Row> rows;
    if (!uuid || !c.run("SELECT COUNT(*) FROM `wx_scan`", &rows) || rows.empty() ||
        storedNumber(rows[0][0]) >= static_cast<long>(kMaxQrCodes) ||
        !c.run("INSERT INTO `wx_scan` (`uuid`,`state`,`expires`) VALUES (" + c.q(*uuid) + "," +
               c.q(state) + ",NOW() + INTERVAL " + std::to_string(kQrLifetimeMinutes) +
               " MINUTE)")) {
      answer(res, errorPage("系统繁忙，请稍后再试"), 503);
      return;
    }
    answer(res, signInPage(d.wxOpenBase, *uuid));
  });

  server.Get(R"(/connect/qrcode/([A-Za-z0-9]{1,64}))", [&ctx](const httplib::Request& req,
                                                              httplib::Response& res) {
    const std::string uuid = req.matches[1];
    std::string code;
    const ScanStatus status = scanStatus(ctx, uuid, &code);
    if (status == ScanStatus::Failed) {
      res.status = 503;
      return;
    }
    if (status == ScanStatus::Gone) {
      res.status = 404;
      return;
    }
    answer(res, qrPng(ctx.config().deployment.wxOpenBase + "/connect/confirm?uuid=" + uuid), 200,
           "image/png");
  });

  server.Get("/connect/l/qrconnect",
             [&ctx, st](const httplib::Request& req, httplib::Response& res) {
               int seconds = std::max(0, ctx.config().wxPollSeconds);
               const std::string wait = req.get_param_value("wait");
               if (isDigits(wait) && wait.size() < 6) seconds = std::min(seconds, std::stoi(wait));
               const std::string uuid = req.get_param_value("uuid");
               // A poll that answers at once holds no worker and needs no place.
               if (seconds == 0) {
                 answer(res, pollStatus(ctx, *st, uuid, std::chrono::seconds(0)), 200,
                        "application/javascript");
                 return;
               }
               if (!st->takePoll(req.remote_addr)) {
                 answer(res, pollAnswer(408), 429, "application/javascript");
                 return;
               }
               const std::string status = pollStatus(ctx, *st, uuid, std::chrono::seconds(seconds));
               st->giveBackPoll(req.remote_addr);
               answer(res, status, 200, "application/javascript");
             });

  server.Get("/loginyz.php", [&ctx, st](const httplib::Request& req, httplib::Response& res) {
    const std::string code = req.get_param_value("code");
    const std::string state = req.get_param_value("state");
    // The token is drawn first, so that a failing random source spends no
    // code.
    const auto token = randomHex(24);
    const std::string busy = R"({"errcode":-1,"errmsg":"system busy"})";
    const std::string invalid = R"({"errcode":40029,"errmsg":"invalid code"})";
    std::string body;
    std::vector<MysqlConnection::Row> rows;
    if (code.empty()) {
      body = R"({"errcode":41008,"errmsg":"missing code"})";
    } else if (!token) {
      body = busy;
    } else if (!isToken(code)) {
      body = invalid;
    } else {
      StoreConnection c(ctx, "wz");
      unsigned long long taken = 0;
      if (!c.run("SELECT `uuid`,`state`,`openid` FROM `wx_grant` WHERE `code`=" + c.q(code) +
                     " AND `expires`>NOW()",
                 &rows)) {
        body = busy;
      } else if (rows.empty() || !rows[0][0] || !rows[0][1] || !rows[0][2]) {
        body = invalid;
      } else if (!c.run("DELETE FROM `wx_grant` WHERE `code`=" + c.q(code), nullptr, &taken)) {
        // Spent or not: the code is not handed out on a guess.
        body = busy;
      } else if (taken != 1) {
        body = invalid;  // spent meanwhile, by a call to another instance
      } else {
        // A code is good for one try: a wrong state spends it too, since it
        // means the reply would go to a page that did not ask for it.
        c.run("UPDATE `wx_scan` SET `code`=NULL WHERE `uuid`=" + c.q(*rows[0][0]) +
              " AND `code`=" + c.q(code));
        st->wake();
        const std::string& openid = *rows[0][2];
        if (*rows[0][1] != state) {
          body = R"({"errcode":40029,"errmsg":"state mismatch"})";
        } else if (!ctx.issueWxToken(*token, openid)) {
          body = busy;
        } else {
          body = *token + "|||||" + openid;
        }
      }
    }
    answer(res, body, 200, kPlainType);
  });

  server.Post("/admin/wx/confirm", [&ctx, st](const httplib::Request& req, httplib::Response& res) {
    if (!checkAdminToken(req, res, ctx)) return;
    const std::string openid = req.get_param_value("openid");
    if (!isOpenId(openid)) {
      answer(res, "openid missing or malformed\n", 400, kPlainType);
      return;
    }
    const auto code = randomAlnum(32);
    if (!code) {
      answer(res, "no random source\n", 500, kPlainType);
      return;
    }
    StoreConnection c(ctx, "wz");
    std::vector<MysqlConnection::Row> rows;
    std::string state;
    if (req.has_param("state")) {
      state = req.get_param_value("state");
    } else if (!c.run("SELECT `state` FROM `wx_scan` WHERE `expires`>NOW() ORDER BY `id` DESC "
                      "LIMIT 1",
                      &rows)) {
      answer(res, "database: " + c.error() + "\n", 503, kPlainType);
      return;
    } else if (!rows.empty() && rows[0][0]) {
      state = *rows[0][0];  // the QR page shown last
    }
    if (!c.run("SELECT `uuid`,`code` FROM `wx_scan` WHERE `state`=" + c.q(state) +
                   " AND `expires`>NOW() ORDER BY `id` DESC LIMIT 1",
               &rows)) {
      answer(res, "database: " + c.error() + "\n", 503, kPlainType);
      return;
    }
    if (rows.empty() || !rows[0][0]) {
      answer(res, "no QR code shown for this state (or it expired)\n", 404, kPlainType);
      return;
    }
    const std::string uuid = *rows[0][0];
    // One code per confirmation; a new confirmation replaces an unspent one.
    // The three writes are one transaction.
    const bool ok =
        c.run("START TRANSACTION") &&
        (!rows[0][1] || rows[0][1]->empty() ||
         c.run("DELETE FROM `wx_grant` WHERE `code`=" + c.q(*rows[0][1]))) &&
        c.run("UPDATE `wx_scan` SET `code`=" + c.q(*code) + " WHERE `uuid`=" + c.q(uuid)) &&
        c.run("INSERT INTO `wx_grant` (`code`,`uuid`,`state`,`openid`,`expires`) VALUES (" +
              c.q(*code) + "," + c.q(uuid) + "," + c.q(state) + "," + c.q(openid) +
              ",NOW() + INTERVAL " + std::to_string(kCodeLifetimeMinutes) + " MINUTE)") &&
        c.run("COMMIT");
    if (!ok) {
      const std::string why = c.error();
      if (c.open()) c.run("ROLLBACK");
      answer(res,
             c.outcomeUnknown() ? "database did not answer: the confirmation may or may not "
                                  "have been stored\n"
                                : "database: " + why + "\n",
             503, kPlainType);
      return;
    }
    st->wake();
    answer(res, "confirmed state=" + state + "\n", 200, kPlainType);
  });
}

void stopWxOpenWaits() { gStopping.store(true); }
