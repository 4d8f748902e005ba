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
// Everything is kept in memory; QR codes and unspent codes are forgotten a
// few minutes after they were made, as the real platform does.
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

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQrLifetime = std::chrono::minutes(5);
constexpr auto kCodeLifetime = std::chrono::minutes(5);
constexpr std::size_t kMaxQrCodes = 10000;  // a flood of page loads can't eat the memory
constexpr auto kShutdownCheck = std::chrono::milliseconds(250);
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

// One QR code shown on a sign-in page.
struct Scan {
  std::string state;
  std::string code;  // issued by a confirmed scan, until spent
  Clock::time_point expires;
};

// What a confirmed scan grants: redeemed once at "/loginyz.php".
struct Grant {
  std::string uuid;
  std::string state;
  std::string openid;
  Clock::time_point expires;
};

struct WxOpenState {
  std::mutex mutex;
  std::condition_variable changed;              // a scan was confirmed or a code spent
  std::map<std::string, Scan> scans;            // by uuid
  std::map<std::string, std::string> latestQr;  // state -> uuid of its latest page
  std::string lastState;                        // state of the page shown last
  std::map<std::string, Grant> grants;          // by code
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

  // Forgets what has expired. Called with the mutex held.
  void purge() {
    const auto now = Clock::now();
    std::erase_if(scans, [&](const auto& kv) { return kv.second.expires <= now; });
    std::erase_if(grants, [&](const auto& kv) { return kv.second.expires <= now; });
    std::erase_if(latestQr, [&](const auto& kv) { return !scans.count(kv.second); });
  }
};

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
// the code), or when it is unknown or expires (402), else after the wait (408).
std::string pollStatus(WxOpenState& st, const std::string& uuid, std::chrono::seconds wait) {
  const auto deadline = Clock::now() + wait;
  std::unique_lock lock(st.mutex);
  st.purge();
  auto confirmedOrGone = [&] {
    auto it = st.scans.find(uuid);
    return it == st.scans.end() || !it->second.code.empty();
  };
  // Waits in short slices so that a stopping server is not held up by polls.
  while (!confirmedOrGone() && Clock::now() < deadline && !gStopping.load()) {
    st.changed.wait_until(lock, std::min(deadline, Clock::now() + kShutdownCheck));
    st.purge();
  }
  auto it = st.scans.find(uuid);
  if (it == st.scans.end()) return pollAnswer(402);
  if (it->second.code.empty()) return pollAnswer(408);
  return pollAnswer(405, it->second.code);
}

}  // namespace

void registerWxOpenService(httplib::Server& server, CloudContext& ctx) {
  auto st = std::make_shared<WxOpenState>();

  server.Get("/connect/qrconnect", [&ctx, st](const httplib::Request& req, httplib::Response& res) {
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
    {
      std::lock_guard lock(st->mutex);
      st->purge();
      if (!uuid || st->scans.size() >= kMaxQrCodes) {
        answer(res, errorPage("系统繁忙，请稍后再试"), 503);
        return;
      }
      st->scans[*uuid] = Scan{state, {}, Clock::now() + kQrLifetime};
      st->latestQr[state] = *uuid;
      st->lastState = state;
    }
    answer(res, signInPage(d.wxOpenBase, *uuid));
  });

  server.Get(R"(/connect/qrcode/([A-Za-z0-9]{1,64}))", [&ctx, st](const httplib::Request& req,
                                                                  httplib::Response& res) {
    const std::string uuid = req.matches[1];
    {
      std::lock_guard lock(st->mutex);
      st->purge();
      if (!st->scans.count(uuid)) {
        res.status = 404;
        return;
      }
    }
    answer(res, qrPng(ctx.config().deployment.wxOpenBase + "/connect/confirm?uuid=" + uuid), 200,
           "image/png");
  });

  server.Get("/connect/l/qrconnect", [&ctx, st](const httplib::Request& req,
                                                httplib::Response& res) {
    int seconds = std::max(0, ctx.config().wxPollSeconds);
    const std::string wait = req.get_param_value("wait");
    if (isDigits(wait) && wait.size() < 6) seconds = std::min(seconds, std::stoi(wait));
    const std::string uuid = req.get_param_value("uuid");
    // A poll that answers at once holds no worker and needs no place.
    if (seconds == 0) {
      answer(res, pollStatus(*st, uuid, std::chrono::seconds(0)), 200, "application/javascript");
      return;
    }
    if (!st->takePoll(req.remote_addr)) {
      answer(res, pollAnswer(408), 429, "application/javascript");
      return;
    }
    const std::string status = pollStatus(*st, uuid, std::chrono::seconds(seconds));
    st->giveBackPoll(req.remote_addr);
    answer(res, status, 200, "application/javascript");
  });

  server.Get("/loginyz.php", [&ctx, st](const httplib::Request& req, httplib::Response& res) {
    const std::string code = req.get_param_value("code");
    const std::string state = req.get_param_value("state");
    // The token is drawn first, so that a failing random source spends no
    // code.
    const auto token = randomHex(24);
    std::string body;
    if (code.empty()) {
      body = R"({"errcode":41008,"errmsg":"missing code"})";
    } else if (!token) {
      body = R"({"errcode":-1,"errmsg":"system busy"})";
    } else {
      std::lock_guard lock(st->mutex);
      st->purge();
      auto it = st->grants.find(code);
      if (it == st->grants.end()) {
        body = R"({"errcode":40029,"errmsg":"invalid code"})";
      } else {
        // A code is good for one try: a wrong state spends it too, since it
        // means the reply would go to a page that did not ask for it.
        Grant grant = it->second;
        st->grants.erase(it);
        auto scan = st->scans.find(grant.uuid);
        if (scan != st->scans.end() && scan->second.code == code) scan->second.code.clear();
        st->changed.notify_all();
        if (grant.state != state) {
          body = R"({"errcode":40029,"errmsg":"state mismatch"})";
        } else {
          ctx.issueWxToken(*token, grant.openid);
          body = *token + "|||||" + grant.openid;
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
    std::lock_guard lock(st->mutex);
    st->purge();
    std::string state = req.has_param("state") ? req.get_param_value("state") : st->lastState;
    auto qr = st->latestQr.find(state);
    if (qr == st->latestQr.end()) {
      answer(res, "no QR code shown for this state (or it expired)\n", 404, kPlainType);
      return;
    }
    Scan& scan = st->scans[qr->second];
    // One code per confirmation; a new confirmation replaces an unspent one.
    if (!scan.code.empty()) st->grants.erase(scan.code);
    scan.code = *code;
    st->grants[scan.code] = Grant{qr->second, state, openid, Clock::now() + kCodeLifetime};
    st->changed.notify_all();
    answer(res, "confirmed state=" + state + "\n", 200, kPlainType);
  });
}

void stopWxOpenWaits() { gStopping.store(true); }
