#include "shell/qr_sign_in.h"

#include <chrono>
#include <random>
#include <thread>

#include "data/http_access.h"
#include "data/text.h"

namespace {

constexpr std::string_view kConfirmed = "window.wx_errcode=405";
constexpr std::string_view kSeparator = "|||||";

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Sleeps until the time, or less when the stop flag is raised.
void pauseUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stop) {
  while (!stop.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int newQrState() {
  static thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(100000000, 1000000000)(engine);
}

QrSignIn::QrSignIn(HttpAccess& http, const Deployment& deployment)
    : http_(http), deployment_(deployment) {}

std::string QrSignIn::connectUrl(int state) const {
  return deployment_.wxOpenBase + "/connect/qrconnect?appid=" + deployment_.wxAppId +
         "&redirect_uri=" + text::urlEncode(deployment_.mallBase + "/login.php") +
         "&response_type=code&scope=snsapi_login&state=" + std::to_string(state) +
         "#wechat_redirect";
}

// The platform's pages are plain GETs: fetch, not request, because fetch gives
// the body bytes as they came (the page is converted from UTF-8 here, not by
// a guess from its meta tag) and waits a minute without progress rather than
// 30 seconds, which a long poll needs. No complete headers and no cookies
// (given as empty, so not the program's store): nothing is added to the
// request but what the HTTP stack itself sends.
std::string QrSignIn::get(const std::string& url, const std::atomic<bool>* stop) {
  HttpRequest req;
  req.url = url;
  req.cookies = std::string();
  req.completeHeaders = false;
  req.cancel = stop;
  return text::utf8ToLocal(http_.fetch(req));
}

std::optional<QrPage> QrSignIn::fetchPage(int state, const std::atomic<bool>* stop) {
  const std::string url = connectUrl(state);
  const std::string page = get(url, stop);
  if (stopped(stop)) return std::nullopt;
  QrPage out;
  const std::string image = text::textBetween(
      page, "<img class=#引号qrcode lightBorder#引号 src=#引号", "#引号 /></div>");
  out.statusUrl = text::textBetween(page, "var fordevtool = #引号",
                                    "#引号\n\tconsole.log('devtool use', fordevtool)");
  if (image.empty() || out.statusUrl.empty()) return std::nullopt;
  out.imageUrl = originOf(url) + image;
  return out;
}

std::string QrSignIn::fetchImage(const QrPage& page, const std::atomic<bool>* stop) {
  HttpRequest req;
  req.url = page.imageUrl;
  req.cookies = std::string();
  req.completeHeaders = false;
  req.cancel = stop;
  return http_.fetch(req);
}

// Every round asks the status address, which answers by long polling, takes
// the code it names (empty until a scan is confirmed) to the mall's
// "/loginyz.php" and keeps that reply; the last round's reply is the result.
// Rounds follow each other without a pause, except that a round which came
// back quickly without a confirmation (the platform is down and the request
// failed at once, or it answers that the QR code has expired) is stretched to
// kMinRoundMs, so that a dead or refusing server does not make a busy loop.
std::optional<std::string> QrSignIn::waitForScan(const QrPage& page, int state,
                                                 const std::atomic<bool>& stop) {
  const std::string stateText = std::to_string(state);
  std::string reply;
  bool confirmed = false;
  while (!confirmed) {
    if (stop.load()) return std::nullopt;
    const auto began = std::chrono::steady_clock::now();
    const std::string status = get(page.statusUrl, &stop);
    if (stop.load()) return std::nullopt;
    const std::string code =
        text::textBetween(status, "window.wx_errcode=405;window.wx_code='", "';");
    reply = get(deployment_.mallBase + "/loginyz.php?code=" + code + "&state=" + stateText, &stop);
    if (stop.load()) return std::nullopt;
    confirmed = status.find(kConfirmed) != std::string::npos;
    if (!confirmed) pauseUntil(began + std::chrono::milliseconds(kMinRoundMs), stop);
  }
  return reply;
}

WxLoginPieces QrSignIn::splitLoginReply(std::string_view reply) {
  WxLoginPieces out;
  const std::size_t at = reply.find(kSeparator);
  out.accessToken = std::string(reply.substr(0, at));
  if (at != std::string_view::npos) out.openId = std::string(reply.substr(at + kSeparator.size()));
  return out;
}

std::string QrSignIn::originOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::size_t end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}
