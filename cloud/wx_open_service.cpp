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
//        lengthens it), so tests need not sit out the full poll
//   GET  /loginyz.php?code=C&state=S     (mall) token + "|||||" + open id, once
//   POST /admin/wx/confirm                openid=O[&state=S], header X-Admin-Token:
//        stands for a phone scanning and confirming the QR code of state S
//        (default: the QR page shown last)
//
// Everything is kept in memory; QR codes and unspent codes are forgotten a
// few minutes after they were made, as the real platform does.
#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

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
#include "services.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQrLifetime = std::chrono::minutes(5);
constexpr auto kCodeLifetime = std::chrono::minutes(5);
constexpr std::size_t kMaxQrCodes = 10000;  // a flood of page loads can't eat the memory
constexpr auto kShutdownCheck = std::chrono::milliseconds(250);

// Set when the process is stopping. The server's is_running() can't serve:
// it stays true until every handler has returned.
std::atomic<bool> gStopping{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Letters and digits from the system's random source, without modulo bias.
std::string randomAlnum(std::size_t length) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < length) {
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1) continue;
    for (unsigned char c : b) {
      if (c < 248 && out.size() < length) out.push_back(kChars[c % 62]);
    }
  }
  return out;
}

std::string randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  while (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
  }
  return text::toLowerAscii(text::toHex(raw));
}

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

  // Forgets what has expired. Called with the mutex held.
  void purge() {
    const auto now = Clock::now();
    std::erase_if(scans, [&](const auto& kv) { return kv.second.expires <= now; });
    std::erase_if(grants, [&](const auto& kv) { return kv.second.expires <= now; });
    std::erase_if(latestQr, [&](const auto& kv) { return !scans.count(kv.second); });
  }
};

const char* kPageHead =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>微信登录</title>\n<style>\n"
    "body{margin:0;background:#333;color:#fff;font-family:\"Microsoft YaHei\",sans-serif;"
    "text-align:center}\n"
    ".title{font-size:20px;margin:60px 0 24px}\n"
    ".qrcode{width:280px;height:280px}\n.lightBorder{border:1px solid #e2e2e2}\n"
    ".info p{font-size:13px;line-height:1.8em;margin:0}\n"
    "</style>\n</head>\n<body>\n";

std::string errorPage(const std::string& message) {
  return std::string(kPageHead) +
         "<div class=\"main impowerBox\">\n  <div class=\"title\">微信登录</div>\n"
         "  <div class=\"errorBox\"><p class=\"error_msg\">" +
         message + "</p></div>\n</div>\n</body>\n</html>\n";
}

// The sign-in page. The program reads the picture's address from the img tag
// and the long-poll address from the "fordevtool" line, so both keep exactly
// this form.
std::string signInPage(const std::string& wxOpenBase, const std::string& uuid) {
  return std::string(kPageHead) +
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
         "</script>\n</body>\n</html>\n";
}

std::string pollAnswer(int errcode, const std::string& code = {}) {
  return "window.wx_errcode=" + std::to_string(errcode) + ";window.wx_code='" + code + "';";
}

void noStore(httplib::Response& res) { res.set_header("Cache-Control", "no-store"); }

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
    noStore(res);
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
      res.set_content(errorPage(error), "text/html; charset=utf-8");
      return;
    }
    const std::string state = req.get_param_value("state");
    std::string uuid = randomAlnum(16);
    {
      std::lock_guard lock(st->mutex);
      st->purge();
      if (st->scans.size() >= kMaxQrCodes) {
        res.status = 503;
        res.set_content(errorPage("系统繁忙，请稍后再试"), "text/html; charset=utf-8");
        return;
      }
      st->scans[uuid] = Scan{state, {}, Clock::now() + kQrLifetime};
      st->latestQr[state] = uuid;
      st->lastState = state;
    }
    res.set_content(signInPage(d.wxOpenBase, uuid), "text/html; charset=utf-8");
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
    noStore(res);
    res.set_content(qrPng(ctx.config().deployment.wxOpenBase + "/connect/confirm?uuid=" + uuid),
                    "image/png");
  });

  server.Get(
      "/connect/l/qrconnect", [&ctx, st](const httplib::Request& req, httplib::Response& res) {
        int seconds = std::max(0, ctx.config().wxPollSeconds);
        const std::string wait = req.get_param_value("wait");
        if (isDigits(wait) && wait.size() < 6) seconds = std::min(seconds, std::stoi(wait));
        noStore(res);
        res.set_content(pollStatus(*st, req.get_param_value("uuid"), std::chrono::seconds(seconds)),
                        "application/javascript");
      });

  server.Get("/loginyz.php", [&ctx, st](const httplib::Request& req, httplib::Response& res) {
    const std::string code = req.get_param_value("code");
    const std::string state = req.get_param_value("state");
    noStore(res);
    std::string body;
    if (code.empty()) {
      body = R"({"errcode":41008,"errmsg":"missing code"})";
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
          const std::string token = randomHex(24);
          ctx.issueWxToken(token, grant.openid);
          body = token + "|||||" + grant.openid;
        }
      }
    }
    res.set_content(body, "text/plain; charset=utf-8");
  });

  server.Post("/admin/wx/confirm", [&ctx, st](const httplib::Request& req, httplib::Response& res) {
    noStore(res);
    if (!sameSecret(req.get_header_value("X-Admin-Token"), ctx.config().adminToken)) {
      res.status = 403;
      res.set_content("forbidden\n", "text/plain; charset=utf-8");
      return;
    }
    const std::string openid = req.get_param_value("openid");
    if (!isOpenId(openid)) {
      res.status = 400;
      res.set_content("openid missing or malformed\n", "text/plain; charset=utf-8");
      return;
    }
    std::lock_guard lock(st->mutex);
    st->purge();
    std::string state = req.has_param("state") ? req.get_param_value("state") : st->lastState;
    auto qr = st->latestQr.find(state);
    if (qr == st->latestQr.end()) {
      res.status = 404;
      res.set_content("no QR code shown for this state (or it expired)\n",
                      "text/plain; charset=utf-8");
      return;
    }
    Scan& scan = st->scans[qr->second];
    // One code per confirmation; a new confirmation replaces an unspent one.
    if (!scan.code.empty()) st->grants.erase(scan.code);
    scan.code = randomAlnum(32);
    st->grants[scan.code] = Grant{qr->second, state, openid, Clock::now() + kCodeLifetime};
    st->changed.notify_all();
    res.set_content("confirmed state=" + state + "\n", "text/plain; charset=utf-8");
  });
}

void stopWxOpenWaits() { gStopping.store(true); }
