// Sign-in by scanning the sign-in window's WeChat QR code: the WeChat open
// platform's QR-connect page gives the picture and a long-poll status
// address; once a phone confirms the scan, the status page carries a code,
// which the mall's "/loginyz.php" turns into an access token and an open id
// for the account service's "wx_login".
//
// Intended use (the window's controller): newQrState(), fetchPage() and
// fetchImage() when the window is created; waitForScan() on a thread of its
// own with a stop flag that the window sets when it closes; then
// splitLoginReply() gives the two values "wx_login" needs.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "data/deployment.h"

class HttpAccess;

// What the QR-connect page names.
struct QrPage {
  std::string imageUrl;   // the platform's origin + the QR picture's address
  std::string statusUrl;  // the long-poll status address
};

// The two pieces of a "/loginyz.php" reply.
struct WxLoginPieces {
  std::string accessToken;
  std::string openId;
};

// A random QR state, 100000000..1000000000 inclusive.
int newQrState();

class QrSignIn {
 public:
  // A status round that ends this soon without a confirmation is followed by
  // a pause that fills it up to this length; see waitForScan.
  static constexpr int kMinRoundMs = 1000;

  QrSignIn(HttpAccess& http, const Deployment& deployment);

  // wxOpenBase + "/connect/qrconnect?appid=...&state=N#wechat_redirect".
  std::string connectUrl(int state) const;
  // Fetches the QR-connect page and reads both addresses from it; nothing
  // when the page can't be had or lacks either marker.
  std::optional<QrPage> fetchPage(int state, const std::atomic<bool>* stop = nullptr);
  // The QR picture's bytes (empty on failure).
  std::string fetchImage(const QrPage& page, const std::atomic<bool>* stop = nullptr);
  // The watcher: status rounds until one shows a confirmed scan, then the
  // "/loginyz.php" reply of that round. Nothing when `stop` became true.
  std::optional<std::string> waitForScan(const QrPage& page, int state,
                                         const std::atomic<bool>& stop);

  // The reply split at "|||||" into at most two pieces (the rest of the text
  // after the first separator is the open id).
  static WxLoginPieces splitLoginReply(std::string_view reply);
  // "scheme://host[:port]" of an absolute URL (empty when it has none).
  static std::string originOf(std::string_view url);

 private:
  // A plain GET of the page's bytes, converted from UTF-8.
  std::string get(const std::string& url, const std::atomic<bool>* stop);

  HttpAccess& http_;
  const Deployment& deployment_;
};
