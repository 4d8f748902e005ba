#include "data/http_access.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "data/regex.h"
#include "data/text.h"

namespace {

// ---- texts the callers and the status output know ------------------------

constexpr char kNoStack[] = "700 当前系统不支持WinHttp服务!";
constexpr char kBadUrl[] = "701 解析URL地址失败!";
constexpr char kNoSession[] = "702 创建WinHttp会话失败!";
constexpr char kNoConnection[] = "703 创建WinHttp连接失败!";
constexpr char kNoRequest[] = "704 创建WinHttp请求失败!";
constexpr char kTimeoutsFailed[] = "705 设置超时时间失败!";
constexpr char kCredentialsFailed[] = "707 设置代理凭证失败!";
constexpr char kCertificatesFailed[] = "忽略错误/证书错误  失败！";
constexpr char kRedirectsFailed[] = "709 重定向设置失败!";
constexpr char kHeadersFailed[] = "710 设置协议头失败!";
constexpr char kSendFailed[] = "711 发送请求失败!";
constexpr char kNoResponse[] = "712 服务器未响应!";
constexpr char kReadFailed[] = "713 读取数据失败!";
constexpr char kTooLarge[] = "714 回答数据超过上限!";

constexpr char kRequestUserAgent[] =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
constexpr char kFetchUserAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr char kFormType[] = "application/x-www-form-urlencoded";

constexpr const char* kMethodNames[] = {"GET",     "POST",   "HEAD",  "PUT",
                                        "OPTIONS", "DELETE", "TRACE", "CONNECT"};

const char* methodName(HttpMethod method) {
  const int n = static_cast<int>(method);
  return n >= 0 && n < 8 ? kMethodNames[n] : "GET";
}

// ---- small text pieces -----------------------------------------------------

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Lines of a header text split at CR LF (a lone LF also ends a line, and a
// CR left at a line end is dropped), empty lines included.
std::vector<std::string> headerLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return lines;
}

std::string withoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

// Spaces and bytes outside ASCII are escaped the way a browser would before
// the URL is split; anything else the URL parser rejects stays a bad URL.
std::string escapeUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text::trim(url)) {
    if (c == ' ' || c >= 0x80) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// True when the URL splits into an http or https scheme, a host, a port and
// a path (an empty path is requested as "/", which libcurl does itself).
bool splitsAsHttpUrl(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* scheme = nullptr;
  char* host = nullptr;
  if (ok) ok = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  if (ok) ok = curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  if (ok) {
    std::string s = text::toLowerAscii(scheme);
    ok = s == "http" || s == "https";
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  return ok;
}

std::string hostOfUrl(const std::string& url) {
  std::string host;
  CURLU* u = curl_url();
  if (!u) return host;
  char* h = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
    host = h;
  }
  curl_free(h);
  curl_url_cleanup(u);
  return host;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---- libcurl plumbing ------------------------------------------------------

bool curlReady() {
  static std::once_flag once;
  static CURLcode result = CURLE_FAILED_INIT;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

// What libcurl's callbacks collect during one call.
struct Transfer {
  std::string body;
  std::string headers;  // the header block of the latest response
  int statusCode = 0;   // of that response
  bool blockComplete = false;
  int finalResponses = 0;              // complete header blocks of non-1xx responses
  std::size_t limit = kMaxReplyBytes;  // the most body kept
  bool tooLarge = false;               // the body went over it: the call fails
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // A body without a stated length (or one that goes on past it) is cut off
  // here; returning less than given ends the transfer.
  if (size * count > t->limit - std::min(t->limit, t->body.size())) {
    t->tooLarge = true;
    return 0;
  }
  t->body.append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (startsWith(line, "HTTP/")) {
    // A new response (an interim 1xx one, or the next hop of a redirect):
    // only the last one's headers and body are the call's result.
    t->headers.clear();
    t->body.clear();
    t->blockComplete = false;
    t->statusCode = HttpAccess::statusCodeOf(line);
  }
  t->headers.append(line);
  if (line == "\r\n" || line == "\n") {
    t->blockComplete = true;
    if (t->statusCode >= 200) ++t->finalResponses;
  }
  return size * count;
}

// Handles kept for the next call: a new easy handle, and the multi handle
// that drives it (a socket pair and its settings each), cost more than a
// short call to a server close by.
class HandlePool {
 public:
  struct Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
  };
  HandlePool() = default;
  HandlePool(const HandlePool&) = delete;
  HandlePool& operator=(const HandlePool&) = delete;
  ~HandlePool() { clear(); }

  Handles take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        Handles h = free_.back();
        free_.pop_back();
        return h;
      }
    }
    return {curl_easy_init(), curl_multi_init()};
  }
  // Back for the next call, its options cleared (its connections, kept in
  // the shared cache, stay open).
  void giveBack(Handles h) {
    if (h.easy) curl_easy_reset(h.easy);
    std::lock_guard lock(mutex_);
    if (h.easy && free_.size() < 8) {
      free_.push_back(h);
      return;
    }
    release(h);
  }
  void clear() {
    std::lock_guard lock(mutex_);
    for (Handles h : free_) release(h);
    free_.clear();
  }

 private:
  static void release(Handles h) {
    if (h.multi) curl_multi_cleanup(h.multi);
    if (h.easy) curl_easy_cleanup(h.easy);
  }
  std::mutex mutex_;
  std::vector<Handles> free_;
};

// One call's easy handle with its header list, released together.
class Easy {
 public:
  explicit Easy(HandlePool& pool) : pool_(pool), handles_(pool.take()) {}
  ~Easy() {
    pool_.giveBack(handles_);
    curl_slist_free_all(headers_);
  }
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;

  CURL* get() const { return handles_.easy; }
  CURLM* multi() const { return handles_.multi; }
  explicit operator bool() const { return handles_.easy != nullptr; }

  template <typename T>
  bool set(CURLoption option, T value) {
    return curl_easy_setopt(handles_.easy, option, value) == CURLE_OK;
  }

  bool setHeaders(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      curl_slist* next = curl_slist_append(headers_, line.c_str());
      if (!next) return false;
      headers_ = next;
    }
    return set(CURLOPT_HTTPHEADER, headers_);
  }

 private:
  HandlePool& pool_;
  HandlePool::Handles handles_;
  curl_slist* headers_ = nullptr;
};

// Open connections of earlier calls are used again while they have been
// idle for less than two seconds: well inside the time a server keeps an idle
// connection (station-cloud: three seconds), so a request is seldom sent just
// as the server closes the connection. Only a request that may be sent twice
// goes out on one (HttpRequest::mayRepeat); the others open their own.
bool keepConnections(Easy& easy, CURLSH* share, bool mayRepeat) {
  // A request that may not be sent twice also closes its connection when it
  // is done: kept open, it would hold one of the server's workers while idle.
  return !share || (easy.set(CURLOPT_SHARE, share) && easy.set(CURLOPT_MAXAGE_CONN, 2L) &&
                    easy.set(CURLOPT_FRESH_CONNECT, mayRepeat ? 0L : 1L) &&
                    easy.set(CURLOPT_FORBID_REUSE, mayRepeat ? 0L : 1L));
}

bool setCommonOptions(Easy& easy, Transfer& t, std::size_t maxReplyBytes) {
  t.limit = maxReplyBytes;
  // A body whose stated length is over the cap is refused before it comes.
  return easy.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxReplyBytes)) &&
         easy.set(CURLOPT_NOSIGNAL, 1L) &&
         easy.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
         easy.set(CURLOPT_PROTOCOLS_STR, "http,https") &&
         easy.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
         easy.set(CURLOPT_WRITEFUNCTION, onBody) && easy.set(CURLOPT_WRITEDATA, &t) &&
         easy.set(CURLOPT_HEADERFUNCTION, onHeader) && easy.set(CURLOPT_HEADERDATA, &t) &&
         easy.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

// An empty proxy text connects directly, also when the environment names a
// proxy. A given proxy ("host:port") carries both http and https requests.
bool setProxy(Easy& easy, const std::string& proxy) {
  return easy.set(CURLOPT_PROXY, proxy.c_str());
}

// time-outs: connecting (name resolution and TLS handshake included) gets
// `ms`, and a transfer on which nothing arrives for that long is abandoned.
// The second is a no-data limit rather than a cap on the whole transfer, so a
// large download that keeps flowing is never cut.
bool setTimeouts(Easy& easy, long ms) {
  long seconds = std::max(1L, (ms + 999) / 1000);
  return easy.set(CURLOPT_CONNECTTIMEOUT_MS, ms) && easy.set(CURLOPT_LOW_SPEED_LIMIT, 1L) &&
         easy.set(CURLOPT_LOW_SPEED_TIME, seconds);
}

// The method and body. POST goes as libcurl's own POST (so a 301/302 answer
// is followed with GET, as browsers do); the other names are sent as given,
// with the body when there is one.
bool setMethod(Easy& easy, HttpMethod method, const std::string& payload) {
  if (method == HttpMethod::Head) return easy.set(CURLOPT_NOBODY, 1L);
  bool ok = true;
  if (method == HttpMethod::Post || !payload.empty()) {
    ok = easy.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size())) &&
         easy.set(CURLOPT_POSTFIELDS, payload.data());
  }
  if (ok && method != HttpMethod::Post && (method != HttpMethod::Get || !payload.empty())) {
    ok = easy.set(CURLOPT_CUSTOMREQUEST, methodName(method));
  }
  return ok;
}

bool hasHeaderLine(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    std::size_t colon = line.find(':');
    if (colon != std::string::npos && text::toLowerAscii(text::trim(std::string_view(line).substr(
                                          0, colon))) == text::toLowerAscii(name)) {
      return true;
    }
  }
  return false;
}

// libcurl would add an "Accept: */*", a form Content-Type for a body and an
// "Expect: 100-continue" for larger bodies of its own. A name with an empty
// value tells it not to, so only the headers built here go on the wire.
void suppressLibraryHeaders(std::vector<std::string>& lines, bool hasPayload) {
  if (!hasHeaderLine(lines, "Accept")) lines.push_back("Accept:");
  if (!hasHeaderLine(lines, "Expect")) lines.push_back("Expect:");
  if (hasPayload && !hasHeaderLine(lines, "Content-Type")) lines.push_back("Content-Type:");
}

// Certificates are checked: the peer and the host name against the system
// store, plus the extra CA file when one is set. The older station switched
// every check off; we keep them on on purpose, so a stand-in server needs a
// certificate the station trusts instead.
bool setTls(Easy& easy, const std::string& caBundle) {
  bool ok = easy.set(CURLOPT_SSL_VERIFYPEER, 1L) && easy.set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (ok && !caBundle.empty()) {
    curl_blob blob{const_cast<char*>(caBundle.data()), caBundle.size(), CURL_BLOB_COPY};
    ok = easy.set(CURLOPT_CAINFO_BLOB, &blob);
  }
  return ok;
}

bool setRedirects(Easy& easy, bool noRedirect) {
  return easy.set(CURLOPT_FOLLOWLOCATION, noRedirect ? 0L : 1L) && easy.set(CURLOPT_MAXREDIRS, 10L);
}

// The text of a libcurl failure as the callers know it. `connected` tells a
// time-out while connecting from one while waiting for the answer.
const char* failureText(CURLcode code, bool connected) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return kBadUrl;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return kNoSession;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return kNoConnection;
    case CURLE_OPERATION_TIMEDOUT:
      return connected ? kNoResponse : kNoConnection;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return kNoResponse;
    default:
      // Send errors, TLS handshake and certificate failures: the request
      // could not be delivered.
      return kSendFailed;
  }
}

}  // namespace

// ---- the object ------------------------------------------------------------

struct HttpAccess::Impl {
  Impl() : share(curl_share_init()) {
    // The calls of one HttpAccess keep their connections open for the next
    // call to the same server (the relay's commands come in runs: a day's
    // orders is hundreds of them), so each need not open its own.
    if (share) {
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lockShare);
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlockShare);
      curl_share_setopt(share, CURLSHOPT_USERDATA, this);
      if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
        curl_share_cleanup(share);
        share = nullptr;
      }
    }
  }
  ~Impl() {
    handles.clear();  // they use the share
    if (share) curl_share_cleanup(share);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Impl*>(self)->shareLocks[data % kShareLocks].lock();
  }
  static void unlockShare(CURL*, curl_lock_data data, void* self) {
    static_cast<Impl*>(self)->shareLocks[data % kShareLocks].unlock();
  }

  static constexpr int kShareLocks = 8;
  CURLSH* share = nullptr;
  std::mutex shareLocks[kShareLocks];
  HandlePool handles;
  std::mutex mutex;
  std::shared_ptr<const std::function<void()>> hook;
  std::thread::id hookThread;
  std::string extraCaFile;
  std::shared_ptr<const std::string> caBundle;  // built on first use
  CookieStore cookies;

  std::shared_ptr<const std::function<void()>> hookForThisThread() {
    std::lock_guard lock(mutex);
    if (!hook || hookThread != std::this_thread::get_id()) return nullptr;
    return hook;
  }

  // System bundle and extra file in one PEM text, so both are trusted;
  // empty when no extra file is set (libcurl then uses the system store).
  std::shared_ptr<const std::string> bundle(CURL* handle) {
    std::lock_guard lock(mutex);
    if (extraCaFile.empty()) return nullptr;
    if (!caBundle) {
      const char* systemPath = nullptr;
      curl_easy_getinfo(handle, CURLINFO_CAINFO, &systemPath);
      std::string pem = readWholeFile(
          systemPath && *systemPath ? systemPath : "/etc/ssl/certs/ca-certificates.crt");
      pem += "\n";
      pem += readWholeFile(extraCaFile);
      caBundle = std::make_shared<const std::string>(std::move(pem));
    }
    return caBundle;
  }
};

namespace {

// One call's run: the options are set by the member, then this drives the
// transfer and interprets what came back.
struct Run {
  enum class Result { Done, CutShort, Failed };
  Result result = Result::Failed;
  const char* error = nullptr;
  Transfer t;
};

// Drives the transfer on a multi handle so that the wait hook can run on the
// calling thread every few dozen milliseconds while the call waits. The hook
// runs here, outside libcurl's callbacks, so a hook that starts another call
// (a window handler doing a request) is safe.
void perform(Easy& easy, Run& run, const std::function<void()>* hook,
             const std::atomic<bool>* cancel) {
  CURLcode code = CURLE_OK;
  CURLM* multi = easy.multi();
  if (!multi) {
    code = curl_easy_perform(easy.get());  // can't be cancelled, but still completes
  } else {
    curl_multi_add_handle(multi, easy.get());
    int running = 1;
    bool done = false;
    while (!done) {
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        code = CURLE_SEND_ERROR;
        break;
      }
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) {
          code = msg->data.result;
          done = true;
        }
      }
      if (done || running == 0) break;
      curl_multi_poll(multi, nullptr, 0, hook ? 40 : cancel ? 100 : 1000, nullptr);
      if (hook) (*hook)();
      if (cancel && cancel->load()) {
        code = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
    }
    curl_multi_remove_handle(multi, easy.get());
  }

  long redirects = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_COUNT, &redirects);
  // The final response's headers arrived when more complete responses came
  // than redirects were followed; a failure after that is a body cut short.
  bool finalHeaders = run.t.blockComplete && run.t.finalResponses > redirects;
  if (run.t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    run.result = Run::Result::Failed;
    run.error = kTooLarge;
    run.t.body.clear();
  } else if (code == CURLE_OK) {
    run.result = Run::Result::Done;
  } else if (finalHeaders) {
    run.result = Run::Result::CutShort;
    run.error = kReadFailed;
  } else {
    curl_off_t connectTime = 0;
    long requestSize = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_CONNECT_TIME_T, &connectTime);
    curl_easy_getinfo(easy.get(), CURLINFO_REQUEST_SIZE, &requestSize);
    run.result = Run::Result::Failed;
    run.error = failureText(code, connectTime > 0 || requestSize > 0);
  }
}

std::string statusText(const std::string& headers) {
  std::string first = headers.substr(0, headers.find('\n'));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  return first.size() > 9 ? first.substr(9) : std::string();
}

// Appends the Cookie line for the cookies of a call, unless the header text
// has one already: "Cookie: " is put in front unless the text carries it.
void appendCookieLine(std::string& headers, const std::string& cookies) {
  if (cookies.empty() || text::containsIgnoreCase(headers, "Cookie:")) return;
  if (text::containsIgnoreCase(cookies, "Cookie:")) {
    headers += "\r\n" + cookies + "\r\n";
  } else {
    headers += "\r\nCookie: " + cookies + "\r\n";
  }
}

// The non-empty lines of a header text as libcurl header entries. A line
// without ":" cannot be sent as a header: strict refuses the whole text
// (false), otherwise the line is left out.
bool toHeaderList(const std::string& headers, std::vector<std::string>& lines, bool strict) {
  for (std::string& line : headerLines(headers)) {
    if (text::trim(line).empty()) continue;
    if (line.find(':') == std::string::npos) {
      if (strict) return false;
      continue;
    }
    lines.push_back(std::move(line));
  }
  return true;
}

// Fills the reply from a finished (or cut-short) run: header block, status,
// Location, cookies (merged with the given ones when asked) and body.
void collect(const Run& run, const std::string& givenCookies, bool merge, HttpReply& out) {
  out.headers = run.t.headers;
  out.status = run.result == Run::Result::CutShort ? kReadFailed : statusText(run.t.headers);
  out.statusCode = run.t.statusCode;
  out.location = HttpAccess::headerValue(run.t.headers, "Location");
  out.cookies = HttpAccess::cookiesFromHeaders(run.t.headers);
  if (merge && !givenCookies.empty()) {
    out.cookies = HttpAccess::mergeCookies(givenCookies, out.cookies);
  }
  out.bytes = run.t.body;
}

// What every call starts with: its outputs cleared, the wait hook of this
// thread (if any) and the failure path that stores the error text.
struct Call {
  Call(std::shared_ptr<const std::function<void()>> waitHook, HttpReply* reply)
      : out(reply ? *reply : local), hook(std::move(waitHook)) {
    out = HttpReply{};
  }
  void pump() const {
    if (hook) (*hook)();
  }
  std::string fail(const char* message) {
    out.status = message;
    return std::string();
  }
  // The error text for a URL the call can't use, or null.
  const char* checkUrl(const std::string& url) {
    if (!curlReady()) return kNoStack;
    if (!splitsAsHttpUrl(url)) return kBadUrl;
    pump();
    return nullptr;
  }

  HttpReply local;
  HttpReply& out;
  std::shared_ptr<const std::function<void()>> hook;
};

// The default headers of the two byte-returning calls, each where missing;
// fetchWithStatus sends its user agent as a header, fetch gives it to the
// session instead.
void appendByteCallDefaults(std::string& headers, const HttpRequest& req, bool userAgentHeader) {
  if (!text::containsIgnoreCase(headers, "Accept")) headers += "\r\nAccept: */*";
  if (!text::containsIgnoreCase(headers, "Referer")) headers += "\r\nReferer: " + req.url;
  if (!text::containsIgnoreCase(headers, "Accept-Language")) {
    headers += "\r\nAccept-Language: zh-cn";
  }
  if (userAgentHeader && !text::containsIgnoreCase(headers, "User-Agent")) {
    headers += std::string("\r\nUser-Agent: ") + kFetchUserAgent;
  }
  if (req.method == HttpMethod::Post && !text::containsIgnoreCase(headers, "Content-Type")) {
    headers += std::string("\r\nContent-Type: ") + kFormType;
  }
}

}  // namespace

HttpAccess::HttpAccess() : impl_(std::make_unique<Impl>()) {}
HttpAccess::~HttpAccess() = default;

void HttpAccess::setWaitHook(std::function<void()> hook) {
  std::lock_guard lock(impl_->mutex);
  impl_->hook = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
  impl_->hookThread = std::this_thread::get_id();
}

void HttpAccess::setExtraCaFile(std::string path) {
  std::lock_guard lock(impl_->mutex);
  impl_->extraCaFile = std::move(path);
  impl_->caBundle.reset();
}

CookieStore& HttpAccess::cookieStore() { return impl_->cookies; }

std::string HttpAccess::request(const HttpRequest& req, HttpReply* reply) {
  Call call(impl_->hookForThisThread(), reply);
  HttpReply& out = call.out;
  auto pump = [&] { call.pump(); };
  auto fail = [&](const char* message) { return call.fail(message); };

  const std::string url = escapeUrl(req.url);
  if (const char* error = call.checkUrl(url)) return fail(error);
  pump();

  Run run;
  Easy easy(impl_->handles);
  if (!easy || !setCommonOptions(easy, run.t, req.maxReplyBytes) ||
      !keepConnections(easy, impl_->share, req.mayRepeat) || !setProxy(easy, req.proxy)) {
    return fail(kNoSession);
  }
  pump();
  if (!setTimeouts(easy, req.timeout > 0 ? req.timeout * 1000L : 30000L)) {
    return fail(kTimeoutsFailed);
  }
  pump();
  const std::string& payload = req.bodyBytes.empty() ? req.body : req.bodyBytes;
  if (!easy.set(CURLOPT_URL, url.c_str()) || !setMethod(easy, req.method, payload)) {
    return fail(kNoRequest);
  }
  pump();
  bool credentialsOk = true;
  if (!req.user.empty() && !req.password.empty()) {
    credentialsOk = easy.set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) &&
                    easy.set(CURLOPT_USERNAME, req.user.c_str()) &&
                    easy.set(CURLOPT_PASSWORD, req.password.c_str());
  }
  if (credentialsOk && !req.proxyUser.empty() && !req.proxyPassword.empty()) {
    credentialsOk = easy.set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)) &&
                    easy.set(CURLOPT_PROXYUSERNAME, req.proxyUser.c_str()) &&
                    easy.set(CURLOPT_PROXYPASSWORD, req.proxyPassword.c_str());
  }
  if (!credentialsOk) return fail(kCredentialsFailed);
  pump();
  auto bundle = impl_->bundle(easy.get());
  if (!setTls(easy, bundle ? *bundle : std::string())) return fail(kCertificatesFailed);
  pump();
  // libcurl keeps no cookies of its own unless asked, so there is no
  // automatic cookie handling to switch off; only redirects need setting.
  if (!setRedirects(easy, req.noRedirect)) return fail(kRedirectsFailed);
  pump();

  // The header text, in the order the services have always seen it.
  std::string headers = req.extraHeaders;
  if (!headers.empty()) headers += "\r\n";
  if (req.completeHeaders) {
    const std::pair<const char*, std::string> defaults[] = {
        {"User-Agent", std::string("User-Agent: ") + kRequestUserAgent + "\r\n"},
        {"Accept", "Accept: text/html, application/xhtml+xml, */*\r\n"},
        {"Accept-Encoding", "Accept-Encoding: gbk, GB2312\r\n"},
        {"Accept-Language", "Accept-Language: zh-cn\r\n"},
        {"Content-Type", req.method == HttpMethod::Post
                             ? std::string("Content-Type: ") + kFormType + "\r\n"
                             : std::string()},
        {"Cache-Control", "Cache-Control: no-cache\r\n"},
    };
    for (const auto& [name, line] : defaults) {
      if (!line.empty() && !text::containsIgnoreCase(headers, name)) headers += line;
    }
  }
  if (req.normaliseHeaderNames) headers = normaliseHeaderNames(headers);
  if (headers.find("Connection") != std::string::npos &&
      headerValue(headers, "Connection") == "keep-alive") {
    std::size_t at = headers.find("Connection: keep-alive\r\n");
    if (at != std::string::npos)
      headers.erase(at, std::string_view("Connection: keep-alive\r\n").size());
  }
  const std::string given = req.cookies.value_or(std::string());
  appendCookieLine(headers, given);
  std::vector<std::string> lines;
  if (!toHeaderList(headers, lines, /*strict=*/true)) return fail(kHeadersFailed);
  suppressLibraryHeaders(lines, req.method == HttpMethod::Post || !payload.empty());
  if (!easy.setHeaders(lines)) return fail(kHeadersFailed);
  pump();

  perform(easy, run, call.hook.get(), req.cancel);
  pump();
  if (run.result == Run::Result::Failed) return fail(run.error);
  collect(run, given, req.mergeCookies, out);
  out.text = convertByMetaCharset(out.bytes);
  return out.text;
}

std::string HttpAccess::fetch(const HttpRequest& req, HttpReply* reply) {
  Call call(impl_->hookForThisThread(), reply);
  HttpReply& out = call.out;
  auto pump = [&] { call.pump(); };
  auto fail = [&](const char* message) { return call.fail(message); };
  const std::string url = escapeUrl(req.url);
  if (const char* error = call.checkUrl(url)) return fail(error);
  pump();

  // The user agent is the session's: a "User-Agent:" line of the extra
  // headers names it, else the picture-and-page agent.
  std::string userAgent = kFetchUserAgent;
  for (const std::string& line : headerLines(req.extraHeaders)) {
    if (text::toLowerAscii(line.substr(0, 11)) == "user-agent:") {
      userAgent = text::trim(std::string_view(line).substr(11));
      break;
    }
  }
  std::string headers = req.extraHeaders;
  if (req.completeHeaders) {
    if (headers.empty()) headers = "Accept: */*";
    appendByteCallDefaults(headers, req, /*userAgentHeader=*/false);
  }
  if (req.normaliseHeaderNames) headers = normaliseHeaderNames(headers);
  // Given cookies (even none) replace the program's cookie store; without
  // them the store's cookies for the host go out, as a browser would send.
  const bool cookiesGiven = req.cookies.has_value();
  const std::string given = req.cookies.value_or(std::string());
  appendCookieLine(headers, cookiesGiven ? given : impl_->cookies.cookiesFor(hostOfUrl(url)));

  const std::string& payload = req.bodyBytes.empty() ? req.body : req.bodyBytes;
  Run run;
  Easy easy(impl_->handles);
  std::vector<std::string> lines;
  toHeaderList(headers, lines, /*strict=*/false);
  suppressLibraryHeaders(lines, req.method == HttpMethod::Post || !payload.empty());
  auto bundle = easy ? impl_->bundle(easy.get()) : nullptr;
  // The internet-file stack had its own connect and receive limits; one
  // minute each keeps a silent server from holding the caller for ever.
  if (!easy || !setCommonOptions(easy, run.t, req.maxReplyBytes) ||
      !keepConnections(easy, impl_->share, req.mayRepeat) || !setProxy(easy, req.proxy) ||
      !setTimeouts(easy, 60000L) || !easy.set(CURLOPT_URL, url.c_str()) ||
      !easy.set(CURLOPT_USERAGENT, userAgent.c_str()) || !setMethod(easy, req.method, payload) ||
      !setTls(easy, bundle ? *bundle : std::string()) || !setRedirects(easy, req.noRedirect) ||
      !easy.setHeaders(lines)) {
    return fail(kNoRequest);
  }
  pump();
  perform(easy, run, call.hook.get(), req.cancel);
  pump();
  if (run.result == Run::Result::Failed) return fail(run.error);
  collect(run, cookiesGiven ? given : std::string(), req.mergeCookies, out);
  return out.bytes;
}

std::string HttpAccess::fetchWithStatus(const HttpRequest& req, HttpReply* reply) {
  Call call(impl_->hookForThisThread(), reply);
  HttpReply& out = call.out;
  auto pump = [&] { call.pump(); };
  auto fail = [&](const char* message) { return call.fail(message); };
  const std::string url = escapeUrl(req.url);
  if (const char* error = call.checkUrl(url)) return fail(error);
  pump();

  std::string headers = req.extraHeaders;
  if (req.completeHeaders) {
    appendByteCallDefaults(headers, req, /*userAgentHeader=*/true);
  }
  if (req.normaliseHeaderNames) headers = normaliseHeaderNames(headers);
  // Each line is its own header; a keep-alive request is not passed on
  // (every call closes its connection anyway).
  std::vector<std::string> lines;
  for (std::string& line : headerLines(headers)) {
    if (text::trim(line).empty() || line == "Connection: keep-alive") continue;
    if (line.find(':') == std::string::npos) continue;
    lines.push_back(std::move(line));
  }
  const std::string given = req.cookies.value_or(std::string());
  if (!given.empty() && !hasHeaderLine(lines, "Cookie")) {
    std::string value = text::trim(given);
    if (text::toLowerAscii(value.substr(0, 7)) == "cookie:") value = text::trim(value.substr(7));
    lines.push_back("Cookie: " + value);
  }
  const std::string& payload = req.bodyBytes.empty() ? req.body : req.bodyBytes;
  suppressLibraryHeaders(lines, req.method == HttpMethod::Post || !payload.empty());

  Run run;
  Easy easy(impl_->handles);
  auto bundle = easy ? impl_->bundle(easy.get()) : nullptr;
  bool ok = easy && setCommonOptions(easy, run.t, req.maxReplyBytes) &&
            keepConnections(easy, impl_->share, req.mayRepeat) && setProxy(easy, req.proxy) &&
            easy.set(CURLOPT_URL, url.c_str()) && setMethod(easy, req.method, payload) &&
            setTls(easy, bundle ? *bundle : std::string()) && setRedirects(easy, req.noRedirect) &&
            easy.setHeaders(lines);
  // -1 keeps libcurl's own limits; 0 or less otherwise means 15 seconds.
  if (ok && req.timeout != -1)
    ok = setTimeouts(easy, req.timeout > 0 ? req.timeout * 1000L : 15000L);
  // Proxy authentication kind 1 is Basic, sent with the first request as a
  // "Proxy-Authorization: Basic base64(user:password)" header.
  if (ok && req.proxyAuthKind == 1 && !req.proxyUser.empty()) {
    ok = easy.set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)) &&
         easy.set(CURLOPT_PROXYUSERNAME, req.proxyUser.c_str()) &&
         easy.set(CURLOPT_PROXYPASSWORD, req.proxyPassword.c_str());
  }
  if (!ok) return fail(kNoRequest);
  pump();
  perform(easy, run, call.hook.get(), req.cancel);
  pump();
  if (run.result == Run::Result::Failed) return fail(run.error);
  collect(run, given, req.mergeCookies, out);
  return out.bytes;
}

// ---- header and cookie handling ---------------------------------------------

bool HttpAccess::overCap(const HttpReply& reply) { return reply.status == kTooLarge; }

std::string HttpAccess::normaliseHeaderNames(const std::string& headers) {
  auto upperFirst = [](std::string part) {
    if (!part.empty())
      part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
    return part;
  };
  std::string out;
  bool first = true;
  std::size_t pos = 0;
  while (pos <= headers.size()) {
    std::size_t end = headers.find("\r\n", pos);
    if (end == std::string::npos) end = headers.size();
    std::string_view line = std::string_view(headers).substr(pos, end - pos);
    pos = end + 2;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(line.substr(0, colon));
    if (name.find('-') != std::string::npos) {
      std::string recased;
      std::size_t start = 0;
      while (true) {
        std::size_t dash = name.find('-', start);
        recased += upperFirst(
            name.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        recased += '-';
        start = dash + 1;
      }
      name = recased;
    } else {
      name = upperFirst(name);
    }
    if (!first) out += "\r\n";
    first = false;
    out += name;
    out += line.substr(colon);
  }
  return out;
}

int HttpAccess::statusCodeOf(std::string_view statusLine) {
  std::size_t blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return 0;
  return std::atoi(std::string(statusLine.substr(blank + 1, 3)).c_str());
}

std::string HttpAccess::headerValue(const std::string& headers, const std::string& name) {
  if (name.empty()) return {};
  const std::string marker = name + ": ";
  for (const std::string& line : headerLines(headers)) {
    if (!startsWith(line, name)) continue;
    std::size_t at = line.find(marker);
    return at == std::string::npos ? std::string() : line.substr(at + marker.size());
  }
  return {};
}

std::string HttpAccess::cookiesFromHeaders(const std::string& headers) {
  static constexpr std::string_view kSetCookie = "Set-Cookie:";
  std::string out;
  for (const std::string& line : headerLines(headers)) {
    std::size_t sep = line.find(": ");
    if (sep == std::string::npos || std::string_view(line).substr(0, sep) != "Set-Cookie") continue;
    std::string cookie;
    std::size_t start = line.find(kSetCookie) + kSetCookie.size();
    std::size_t semicolon = line.find(';', start);
    if (line.find(';') == std::string::npos) {
      cookie = line.substr(0, start - kSetCookie.size()) + line.substr(start);
    } else {
      cookie = line.substr(start,
                           semicolon == std::string::npos ? std::string::npos : semicolon - start);
    }
    out += text::trim(cookie) + "; ";
  }
  if (endsWith(out, "; ")) out.resize(out.size() - 2);
  return out;
}

std::string HttpAccess::mergeCookies(const std::string& given, const std::string& returned) {
  std::string givenText = withoutBlanks(given);
  // A given text may carry the header name; it is not part of any cookie.
  if (text::toLowerAscii(givenText.substr(0, 7)) == "cookie:") givenText.erase(0, 7);
  auto nameOf = [](const std::string& cookie) {
    return text::trim(cookie.substr(0, cookie.find('=')));
  };
  std::vector<std::string> merged = text::splitNonEmpty(withoutBlanks(returned), ";");
  std::vector<std::string> returnedNames;
  for (const std::string& c : merged) returnedNames.push_back(nameOf(c));
  for (const std::string& c : text::splitNonEmpty(givenText, ";")) {
    if (std::find(returnedNames.begin(), returnedNames.end(), nameOf(c)) == returnedNames.end()) {
      merged.push_back(c);
    }
  }
  std::vector<std::string> kept;
  for (const std::string& c : merged) {
    if (endsWith(c, "=deleted")) continue;
    if (std::find(kept.begin(), kept.end(), c) != kept.end()) continue;
    kept.push_back(c);
  }
  std::string out;
  for (const std::string& c : kept) {
    if (!out.empty()) out += "; ";
    out += c;
  }
  return out;
}

// Pages declare their charset in a meta tag near the top. Memory is UTF-8,
// so the declared charset decides how the bytes become text:
//   - none, or "utf-8": the bytes already are UTF-8 (kept, with any invalid
//     sequence made valid);
//   - exactly "gbk" or "gb2312": these pages were taken as local (GBK) text
//     unchanged, so the same characters come from decoding GBK to UTF-8;
//   - any other name: decoded from that charset to UTF-8 (an unknown name
//     leaves the bytes as UTF-8).
std::string HttpAccess::convertByMetaCharset(const std::string& bytes) {
  if (bytes.empty()) return {};
  std::u32string head =
      text::toCodePoints(text::utf8ToLocal(std::string_view(bytes).substr(0, 4096)));
  if (head.size() > 1024) head.resize(1024);
  Regex regex;
  std::string charset;
  if (regex.execute(R"re(<meta.+?charset=[^\w]?([-\w]+))re", text::fromCodePoints(head)) &&
      regex.matchCount() > 0) {
    charset = regex.subMatch(1, 1);
  }
  if (charset.empty()) return text::utf8ToLocal(bytes);
  if (charset == "gbk" || charset == "gb2312") return text::fromGbk(bytes);
  std::string decoded = text::convertCharset(bytes, charset, "UTF-8");
  return decoded.empty() ? text::utf8ToLocal(bytes) : decoded;
}
