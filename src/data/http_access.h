// Every network call of the program goes through HttpAccess: one request per
// call on its own libcurl easy handle, nothing shared between calls except
// the program's cookie store (for fetch) and the wait hook.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "data/cookie_store.h"

// The request methods, numbered as the callers of old numbered them; a
// number outside the list is sent as GET.
enum class HttpMethod : int { Get = 0, Post, Head, Put, Options, Delete, Trace, Connect };

// The most body a call keeps by default: far above any answer of the
// services, so only a broken or hostile server reaches it.
inline constexpr std::size_t kMaxReplyBytes = 64u * 1024 * 1024;

// The parameters of HttpAccess::request, with their defaults.
struct HttpRequest {
  std::string url;  // absolute http:// or https:// URL
  HttpMethod method = HttpMethod::Get;
  std::string body;  // in-memory text, sent as its bytes
  // "a=1; b=2", with or without a leading "Cookie:". For fetch, given (even
  // empty) replaces the program's cookie store; not given sends the store's.
  std::optional<std::string> cookies;
  std::string extraHeaders;  // lines separated by CR LF
  bool noRedirect = false;
  std::string user, password;  // Basic server credentials (both needed)
  std::string proxy;           // host:port; empty = direct
  std::string proxyUser, proxyPassword;
  // Seconds without progress before giving up (connecting, or waiting for
  // data). request: 0 or less = 30. fetchWithStatus: 0 or less = 15, except
  // -1 = libcurl's own limits. fetch: not used (one minute each).
  int timeout = 0;
  bool mergeCookies = true;
  bool completeHeaders = true;
  std::string bodyBytes;  // when not empty, sent instead of body
  bool normaliseHeaderNames = true;
  int proxyAuthKind = 1;  // fetchWithStatus only: 1 = Basic Proxy-Authorization header
  // When set and it becomes true, the call gives up at once (within about a
  // tenth of a second) and fails: how a watcher thread is stopped while it
  // waits on a long poll.
  const std::atomic<bool>* cancel = nullptr;
  // The most body bytes the call takes. A reply that states a longer body is
  // refused before it comes, and one that runs past the cap is cut off; the
  // call then fails with the status "714 回答数据超过上限!" and no body.
  std::size_t maxReplyBytes = kMaxReplyBytes;
  // The request may reach the server twice without harm (a read). Only such
  // a request goes out on a connection an earlier call left open: when a
  // kept connection turns out closed before any reply came, libcurl sends
  // the request again on a new one, and a write could then be applied twice
  // (its reply lost after the server ran it). Others get a new connection.
  bool mayRepeat = false;
};

// What a call gives back besides its result.
struct HttpReply {
  std::string text;      // request: body converted by the page's meta charset
  std::string bytes;     // raw body bytes
  std::string cookies;   // returned (and merged) cookies
  std::string headers;   // raw response header block, CR LF separated
  std::string location;  // value of "Location: "
  // "200 OK" (the status line after the protocol and its blank), or the
  // "7xx" error text; a body cut short gives "713 ..." with the part read,
  // a body over the call's cap "714 ..." without it.
  std::string status;
  int statusCode = 0;  // fetchWithStatus: numeric status code (0 on failure)
};

class HttpAccess {
 public:
  HttpAccess();
  ~HttpAccess();

  // Text result; empty on failure with reply->status holding the error text.
  std::string request(const HttpRequest& req, HttpReply* reply = nullptr);
  // Byte results; empty on any failure, no message.
  std::string fetch(const HttpRequest& req, HttpReply* reply = nullptr);
  std::string fetchWithStatus(const HttpRequest& req, HttpReply* reply = nullptr);

  // Called between the steps of a call and while it waits, but only on the
  // thread that installed it (the window thread), so a window stays
  // responsive without other threads touching it.
  void setWaitHook(std::function<void()> hook);
  // An extra CA bundle trusted besides the system store (empty = none).
  void setExtraCaFile(std::string path);
  // The program's own cookie store: fetch sends its cookies for the host.
  CookieStore& cookieStore();

  // Exposed pieces of the header and cookie handling (pure functions).
  static std::string normaliseHeaderNames(const std::string& headers);
  // The call failed because the body went over its maxReplyBytes.
  static bool overCap(const HttpReply& reply);
  // The status code of a status line ("HTTP/1.1 200 OK" → 200).
  static int statusCodeOf(std::string_view statusLine);
  static std::string headerValue(const std::string& headers, const std::string& name);
  static std::string cookiesFromHeaders(const std::string& headers);
  static std::string mergeCookies(const std::string& given, const std::string& returned);
  static std::string convertByMetaCharset(const std::string& bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
