/*
 * Checks HttpAccess against two local servers. LocalHttpServer, built on httplib, answers routed
 * requests and records them parsed; RawTcpServer captures each raw request and replies with fixed
 * bytes or not at all. parseWire splits a captured request into its request line and header lines,
 * so tests can check header names, order and exact text on the wire. The tests cover what is sent,
 * what HttpReply is filled with, failures reported as 7xx status texts, the wait hook, concurrent
 * calls, fetch and fetchWithStatus, TLS trust and the static helpers.
 */
#include "data/http_access.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "data/text.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace {

// Content-Length 2 matches the body "ok", and Connection: close ends the exchange once the reply
// is sent.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

// Request line and header lines of a raw request, in wire order.
struct WireRequest {
  std::string requestLine;
  std::vector<std::string> lines;  // "Name: value"

  // Each name is the text before the first colon; a line with no colon gives the whole line.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.substr(0, l.find(':')));
    return out;
  }
  // Header names are folded to lower case before comparing, so lowerName must already be lower
  // case to match.
  int count(const std::string& lowerName) const {
    int n = 0;
    for (const auto& name : names()) n += text::toLowerAscii(name) == lowerName;
    return n;
  }
};

// Keeps only the head, up to the blank line; if there is none, find gives npos and the whole text
// is taken.
WireRequest parseWire(const std::string& raw) {
  WireRequest w;
  std::string head = raw.substr(0, raw.find("\r\n\r\n"));
  std::size_t pos = 0;
  bool first = true;
  // Using <= lets the last line, which has no CRLF after it, be read: end becomes head.size(), pos
  // then passes the end and the loop stops. An empty head yields one empty request line.
  while (pos <= head.size()) {
    std::size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    if (first) {
      w.requestLine = line;
      first = false;
    } else if (!line.empty()) {
      w.lines.push_back(line);
    }
    pos = end + 2;
  }
  return w;
}

class HttpAccessTest : public ::testing::Test {
 protected:
  // The routes serve plain text, two Set-Cookie lines, a cookie marked deleted by a past expiry, a
  // redirect and its target, a reply delayed by 300 ms, and a page whose bytes each test sets.
  void SetUp() override {
    auto& s = server.server();
    s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    s.Get("/cookies", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "a=1; path=/");
      res.set_header("Set-Cookie", "b=2");
      res.set_content("c", "text/plain");
    });
    s.Get("/merge", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "a=1; path=/");
      res.set_header("Set-Cookie", "b=deleted; expires=Thu, 01-Jan-1970 00:00:01 GMT");
      res.set_content("m", "text/plain");
    });
    s.Get("/redirect",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/target"); });
    s.Get("/target", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("arrived", "text/plain");
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("late", "text/plain");
    });
    // The handler reads pageBytes at request time, so a test can change the page between requests.
    s.Get("/page", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(pageBytes, "text/html");
    });
    // An ASSERT in SetUp stops the test before its body runs if the server cannot start.
    ASSERT_TRUE(server.start());
  }

  LocalHttpServer server;
  std::string pageBytes;
  HttpAccess http;
};

// ---- what goes on the wire -------------------------------------------------

TEST_F(HttpAccessTest, MethodNumbersGiveTheirMethodAndOthersGet) {
  // Numbers 0 to 7 map to methods in this order; 8 and -1 both fall back to GET.
  const std::pair<int, std::string> cases[] = {
      {0, "GET"},    {1, "POST"},  {2, "HEAD"},    {3, "PUT"}, {4, "OPTIONS"},
      {5, "DELETE"}, {6, "TRACE"}, {7, "CONNECT"}, {8, "GET"}, {-1, "GET"},
  };  // by the old numbers: outside the list is GET
  for (const auto& [method, name] : cases) {
    // A fresh raw server for each case, so requests() holds only that case's request.
    RawTcpServer raw([](const std::string&) { return kOk; });
    HttpRequest req;
    req.url = raw.url("/m?x=1");
    req.method = static_cast<HttpMethod>(method);
    HttpReply reply;
    http.request(req, &reply);
    EXPECT_EQ(reply.status, "200 OK") << method;
    ASSERT_EQ(raw.requests().size(), 1u) << method;
    EXPECT_EQ(parseWire(raw.requests()[0]).requestLine, name + " /m?x=1 HTTP/1.1") << method;
  }
}

TEST_F(HttpAccessTest, UrlWithoutPathRequestsRoot) {
  RawTcpServer raw([](const std::string&) { return kOk; });
  HttpRequest req;
  // url() with no path; the client must still send "/" as the request target.
  req.url = raw.url();
  EXPECT_EQ(http.request(req), "ok");
  ASSERT_EQ(raw.requests().size(), 1u);
  EXPECT_EQ(parseWire(raw.requests()[0]).requestLine, "GET / HTTP/1.1");
}

TEST_F(HttpAccessTest, DefaultHeadersGoOutInOrderAndNothingElse) {
  struct Case {
    int method;
    std::vector<std::string> names;
  };
  // Order matters: Host comes first, then the defaults. POST inserts Content-Type between
  // Accept-Language and Cache-Control and puts Content-Length last, while GET carries no
  // Content-Length.
  const Case cases[] = {
      {0, {"Host", "User-Agent", "Accept", "Accept-Encoding", "Accept-Language", "Cache-Control"}},
      {1,
       {"Host", "User-Agent", "Accept", "Accept-Encoding", "Accept-Language", "Content-Type",
        "Cache-Control", "Content-Length"}},
  };
  for (const Case& c : cases) {
    RawTcpServer raw([](const std::string&) { return kOk; });
    HttpRequest req;
    req.url = raw.url("/h");
    req.method = static_cast<HttpMethod>(c.method);
    if (c.method == 1) req.body = "k=v";
    http.request(req);
    ASSERT_EQ(raw.requests().size(), 1u);
    WireRequest w = parseWire(raw.requests()[0]);
    EXPECT_EQ(w.names(), c.names) << c.method;
    // The names were checked in order above; here each default's full line is only checked for
    // presence.
    std::vector<std::string> expected = {
        "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
        "Accept: text/html, application/xhtml+xml, */*", "Accept-Encoding: gbk, GB2312",
        "Accept-Language: zh-cn", "Cache-Control: no-cache"};
    if (c.method == 1) expected.push_back("Content-Type: application/x-www-form-urlencoded");
    for (const auto& line : expected) {
      EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), line), w.lines.end()) << line;
    }
  }
}

TEST_F(HttpAccessTest, WithoutCompletingHeadersTheLibraryAddsNoneOfItsOwn) {
  RawTcpServer raw([](const std::string&) { return kOk; });
  HttpRequest req;
  req.url = raw.url("/p");
  req.method = HttpMethod::Post;
  req.bodyBytes = std::string(2000, 'x');  // large enough for libcurl to want Expect
  // body is not sent when bodyBytes is set, as the wire body check below shows.
  req.body = "ignored";
  req.completeHeaders = false;
  http.request(req);
  ASSERT_EQ(raw.requests().size(), 1u);
  WireRequest w = parseWire(raw.requests()[0]);
  // Only Host and Content-Length remain: no defaults, and no Expect header despite the 2000-byte
  // body.
  EXPECT_EQ(w.names(), (std::vector<std::string>{"Host", "Content-Length"}));
  EXPECT_EQ(raw.requests()[0].substr(raw.requests()[0].find("\r\n\r\n") + 4), req.bodyBytes);
}

TEST_F(HttpAccessTest, ExtraHeadersAreRecasedAndSuppressTheirDefaults) {
  struct Case {
    std::string extra;
    bool normalise;
    std::string sentUserAgent;
  };
  // Normalising raises the first letter of each dash-separated part and leaves the rest as given,
  // so USER-AGENT stays upper case and x-ABC becomes X-ABC. Without normalising, the name goes out
  // as written.
  const Case cases[] = {
      {"user-agent: x", true, "User-Agent: x"},
      {"User-agent: x", true, "User-Agent: x"},
      {"USER-AGENT: x", true, "USER-AGENT: x"},
      {"user-agent: x", false, "user-agent: x"},
  };
  for (const Case& c : cases) {
    RawTcpServer raw([](const std::string&) { return kOk; });
    HttpRequest req;
    req.url = raw.url("/u");
    req.extraHeaders = c.extra + "\r\ncontent-md5: q\r\nx-ABC: 1";
    req.normaliseHeaderNames = c.normalise;
    http.request(req);
    ASSERT_EQ(raw.requests().size(), 1u);
    WireRequest w = parseWire(raw.requests()[0]);
    // An extra header of any case replaces the default of the same name rather than adding a
    // second line.
    EXPECT_EQ(w.count("user-agent"), 1) << c.extra;
    EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), c.sentUserAgent), w.lines.end()) << c.extra;
    if (c.normalise) {
      EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), "Content-Md5: q"), w.lines.end());
      EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), "X-ABC: 1"), w.lines.end());
    }
  }
}

TEST_F(HttpAccessTest, HeaderLineWithoutColon) {
  {  // dropped when names are normalised
    RawTcpServer raw([](const std::string&) { return kOk; });
    HttpRequest req;
    req.url = raw.url("/c");
    req.extraHeaders = "X-One: 1\r\nbogus line\r\nx-two: 2";
    HttpReply reply;
    EXPECT_EQ(http.request(req, &reply), "ok");
    ASSERT_EQ(raw.requests().size(), 1u);
    EXPECT_EQ(raw.requests()[0].find("bogus"), std::string::npos);
    WireRequest w = parseWire(raw.requests()[0]);
    // Extra headers come right after the first header, ahead of User-Agent and the other defaults.
    EXPECT_EQ(w.names()[1], "X-One");
    EXPECT_EQ(w.names()[2], "X-Two");
  }
  {  // cannot be added as it is: the call fails before sending
    RawTcpServer raw([](const std::string&) { return kOk; });
    HttpRequest req;
    req.url = raw.url("/c");
    // "bogus line" has no colon and normalising is off, so the header cannot be set.
    req.extraHeaders = "X-One: 1\r\nbogus line";
    req.normaliseHeaderNames = false;
    HttpReply reply;
    EXPECT_EQ(http.request(req, &reply), "");
    EXPECT_EQ(reply.status, "710 设置协议头失败!");
    EXPECT_TRUE(raw.requests().empty());
  }
}

TEST_F(HttpAccessTest, KeepAliveLineIsRemovedOtherConnectionValuesStay) {
  // The keep-alive line is dropped whatever its case; any other Connection value is passed on.
  const std::pair<std::string, int> cases[] = {
      {"Connection: keep-alive", 0},
      {"connection: keep-alive", 0},
      {"Connection: close", 1},
  };
  for (const auto& [extra, expectedCount] : cases) {
    RawTcpServer raw([](const std::string&) { return kOk; });
    HttpRequest req;
    req.url = raw.url("/k");
    req.extraHeaders = extra;
    http.request(req);
    ASSERT_EQ(raw.requests().size(), 1u);
    EXPECT_EQ(parseWire(raw.requests()[0]).count("connection"), expectedCount) << extra;
  }
}

TEST_F(HttpAccessTest, CookieLineRules) {
  struct Case {
    std::optional<std::string> cookies;
    std::string extra;
    std::string sent;  // Cookie header the server saw; empty = none
  };
  // A leading "Cookie: " is stripped, a Cookie header in extraHeaders overrides the cookies field,
  // and an absent or empty cookies value sends no Cookie header.
  const Case cases[] = {
      {"a=1; b=2", "", "a=1; b=2"},
      {"Cookie: a=1", "", "a=1"},
      {"a=1", "cookie: z=9", "z=9"},
      {std::nullopt, "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    HttpRequest req;
    req.url = server.url("/hello");
    req.cookies = c.cookies;
    req.extraHeaders = c.extra;
    EXPECT_EQ(http.request(req), "hello");
    SeenRequest seen = server.lastRequest();
    EXPECT_EQ(seen.header("Cookie"), c.sent) << c.cookies.value_or("(none)");
    // headerCount shows there is a single Cookie line, not the expected one plus another.
    EXPECT_EQ(seen.headerCount("Cookie"), c.sent.empty() ? 0u : 1u);
  }
}

// ---- what comes back ---------------------------------------------------------

TEST_F(HttpAccessTest, ReturnsHeadersStatusAndSetCookies) {
  HttpRequest req;
  req.url = server.url("/cookies");
  HttpReply reply;
  EXPECT_EQ(http.request(req, &reply), "c");
  EXPECT_EQ(reply.status, "200 OK");
  // The Set-Cookie lines become name=value pairs joined by "; ", with attributes such as path
  // dropped.
  EXPECT_EQ(reply.cookies, "a=1; b=2");
  // rfind at position 0 tests that headers starts with the status line.
  EXPECT_EQ(reply.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(reply.headers.find("Set-Cookie: b=2\r\n"), std::string::npos);
  EXPECT_EQ(reply.bytes, "c");
}

TEST_F(HttpAccessTest, ReturnedCookiesMergeWithGivenOnes) {
  HttpRequest req;
  req.url = server.url("/merge");
  req.cookies = "a=0; c=3";
  HttpReply reply;
  http.request(req, &reply);
  // The returned a=1 overrides a=0, b=deleted is dropped and c=3 from the request is kept; the
  // server still saw the cookies as they were given.
  EXPECT_EQ(reply.cookies, "a=1; c=3");
  EXPECT_EQ(server.lastRequest().header("Cookie"), "a=0; c=3");

  req.mergeCookies = false;
  http.request(req, &reply);
  // Without merging, reply.cookies is just what came back, deleted value included.
  EXPECT_EQ(reply.cookies, "a=1; b=deleted");
}

TEST_F(HttpAccessTest, PageTextFollowsItsMetaCharset) {
  struct Case {
    std::string charset;
    std::string bytes;
    std::string chinese;
  };
  // Builds a page that declares its charset in a meta tag; each case encodes the whole page,
  // Chinese text included.
  auto page = [&](const std::string& charset, const std::string& chinese) {
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
           "\"></head><body>" + chinese + "</body></html>";
  };
  const Case cases[] = {
      {"utf-8", page("utf-8", "牛奶订单"), "牛奶订单"},
      {"gbk", text::toGbk(page("gbk", "牛奶订单")), "牛奶订单"},
      {"gb2312", text::toGbk(page("gb2312", "牛奶订单")), "牛奶订单"},
      {"big5", text::convertCharset(page("big5", "牛奶訂單"), "UTF-8", "Big5"), "牛奶訂單"},
      {"none", "<html><body>牛奶订单</body></html>", "牛奶订单"},
  };
  for (const Case& c : cases) {
    // An empty encoded page would make the checks below pass or fail for the wrong reason.
    ASSERT_FALSE(c.bytes.empty()) << c.charset;
    pageBytes = c.bytes;
    HttpRequest req;
    req.url = server.url("/page");
    HttpReply reply;
    std::string got = http.request(req, &reply);
    // request returns the page as UTF-8 text decoded by its declared charset, and UTF-8 bytes with
    // no charset pass through; reply.bytes keeps the bytes as received.
    EXPECT_NE(got.find(c.chinese), std::string::npos) << c.charset;
    EXPECT_EQ(reply.bytes, c.bytes) << c.charset;
  }
}

TEST_F(HttpAccessTest, RedirectsFollowedUnlessTurnedOff) {
  HttpRequest req;
  req.url = server.url("/redirect");
  HttpReply reply;
  EXPECT_EQ(http.request(req, &reply), "arrived");
  EXPECT_EQ(reply.status, "200 OK");
  // After a redirect that was followed, location is empty.
  EXPECT_EQ(reply.location, "");

  req.noRedirect = true;
  http.request(req, &reply);
  EXPECT_EQ(reply.status, "302 Found");
  EXPECT_EQ(reply.location, "/target");
  // With noRedirect the 302 and its Location come back, and /target is never requested.
  EXPECT_EQ(server.lastRequest().path, "/redirect");
}

TEST_F(HttpAccessTest, BasicCredentialsOnlyWithUserAndPassword) {
  HttpRequest req;
  req.url = server.url("/hello");
  req.user = "user";
  req.password = "pass";
  http.request(req);
  // Basic credentials are sent only when both user and password are set, so clearing the password
  // alone removes the header.
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Basic dXNlcjpwYXNz");

  req.password.clear();
  http.request(req);
  EXPECT_FALSE(server.lastRequest().hasHeader("Authorization"));
}

TEST_F(HttpAccessTest, ProxyCarriesRequestAndItsCredentials) {
  RawTcpServer proxy([](const std::string&) { return kOk; });
  HttpRequest req;
  // The .invalid host cannot resolve, so the call can only succeed by going through the proxy.
  req.url = "http://station.invalid/x";
  req.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  req.proxyUser = "pu";
  req.proxyPassword = "pp";
  EXPECT_EQ(http.request(req), "ok");
  EXPECT_EQ(http.fetchWithStatus(req), "ok");
  ASSERT_EQ(proxy.requests().size(), 2u);
  for (const std::string& raw : proxy.requests()) {
    WireRequest w = parseWire(raw);
    // Through a proxy the request line carries the absolute URL, and both request and
    // fetchWithStatus add the proxy credentials.
    EXPECT_EQ(w.requestLine, "GET http://station.invalid/x HTTP/1.1");
    EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), "Proxy-Authorization: Basic cHU6cHA="),
              w.lines.end());
  }
}

// ---- failures ------------------------------------------------------------------

TEST_F(HttpAccessTest, BodyCutShortIsReturnedWithItsHeaders) {
  // States 100 bytes, sends 10, then the exchange ends.
  RawTcpServer raw([](const std::string&) -> std::optional<std::string> {
    return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nSet-Cookie: s=1; path=/\r\n\r\n0123456789";
  });
  HttpRequest req;
  req.url = raw.url("/cut");
  HttpReply reply;
  EXPECT_EQ(http.request(req, &reply), "0123456789");
  // The ten bytes that arrived are returned with status 713, and the headers and cookies received
  // are kept.
  EXPECT_EQ(reply.status, "713 读取数据失败!");
  EXPECT_NE(reply.headers.find("Content-Length: 100"), std::string::npos);
  EXPECT_EQ(reply.cookies, "s=1");

  EXPECT_EQ(http.fetch(req), "0123456789");
}

TEST_F(HttpAccessTest, BodyOverTheCallsCapFailsAndSaysSo) {
  const std::string body(1500, 'x');
  struct Case {
    std::string what, response, result, status;
  } cases[] = {
      // The stated length alone refuses it: only ten bytes of it ever come.
      {"stated length over the cap",
       "HTTP/1.1 200 OK\r\nContent-Length: 30000000\r\n\r\n0123456789", "",
       "714 回答数据超过上限!"},
      // No stated length: the body is cut off once it passes the cap.
      {"unstated length, runs past the cap",
       "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body + body, "", "714 回答数据超过上限!"},
      {"at the cap", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body.substr(0, 1000),
       body.substr(0, 1000), "200 OK"},
  };
  // With a cap of 1000, a stated length over it is refused before reading, an unstated length
  // fails once 3000 bytes pass it, and exactly 1000 bytes is accepted. A refused body gives an
  // empty result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawTcpServer raw([&](const std::string&) -> std::optional<std::string> { return c.response; });
    HttpRequest req;
    req.url = raw.url("/big");
    req.maxReplyBytes = 1000;
    HttpReply reply;
    EXPECT_EQ(http.request(req, &reply), c.result);
    EXPECT_EQ(reply.status, c.status);
    // overCap tells an over-cap failure apart from an empty body; here it is true exactly where
    // the result is empty.
    EXPECT_EQ(HttpAccess::overCap(reply), c.result.empty());
    // fetch applies the same cap and fills reply.bytes with the same result.
    EXPECT_EQ(http.fetch(req, &reply), c.result);
    EXPECT_EQ(reply.bytes, c.result);
  }
}

TEST_F(HttpAccessTest, ServerThatNeverAnswersTimesOut) {
  // The server accepts the connection but never replies, so only the timeout of 1 ends the wait.
  RawTcpServer silent([](const std::string&) { return std::nullopt; });
  HttpRequest req;
  req.url = silent.url("/never");
  req.timeout = 1;
  HttpReply reply;
  EXPECT_EQ(http.request(req, &reply), "");
  // Status 712 marks that no response came; fetchWithStatus then gives statusCode 0.
  EXPECT_EQ(reply.status, "712 服务器未响应!");

  EXPECT_EQ(http.fetchWithStatus(req, &reply), "");
  EXPECT_EQ(reply.statusCode, 0);
}

TEST_F(HttpAccessTest, FailuresBeforeAnyResponse) {
  // Nothing listening on the port gives 703; text that is not a URL, an ftp scheme, or a URL with
  // no host gives 701.
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:" + std::to_string(unusedLocalPort()) + "/", "703 创建WinHttp连接失败!"},
      {"not a url", "701 解析URL地址失败!"},
      {"ftp://127.0.0.1/x", "701 解析URL地址失败!"},
      {"http://", "701 解析URL地址失败!"},
  };
  for (const auto& [url, status] : cases) {
    HttpRequest req;
    req.url = url;
    HttpReply reply;
    EXPECT_EQ(http.request(req, &reply), "") << url;
    EXPECT_EQ(reply.status, status) << url;
    EXPECT_EQ(http.fetch(req), "") << url;
    EXPECT_EQ(http.fetchWithStatus(req), "") << url;
  }
}

// ---- the wait hook -----------------------------------------------------------

TEST_F(HttpAccessTest, WaitHookRunsOnlyOnTheInstallingThread) {
  // m guards ran in case the hook runs on another thread, which the test would then detect.
  std::mutex m;
  std::vector<std::thread::id> ran;
  http.setWaitHook([&] {
    std::lock_guard lock(m);
    ran.push_back(std::this_thread::get_id());
  });
  HttpRequest req;
  // /slow takes 300 ms, so the call waits long enough for the hook to run.
  req.url = server.url("/slow");
  EXPECT_EQ(http.request(req), "late");
  {
    std::lock_guard lock(m);
    ASSERT_FALSE(ran.empty());
    for (auto id : ran) EXPECT_EQ(id, std::this_thread::get_id());
    ran.clear();
  }
  std::string other;
  // The same HttpAccess used from another thread must not run the hook.
  std::thread worker([&] { other = http.request(req); });
  worker.join();
  EXPECT_EQ(other, "late");
  std::lock_guard lock(m);
  EXPECT_TRUE(ran.empty());
}

TEST_F(HttpAccessTest, CallsOnSeveralThreadsAtOnceShareNothing) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  // Four threads make five calls each, every call with its own cookie; 20 good replies means no
  // call saw another call's cookies.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        HttpRequest req;
        req.url = server.url("/cookies");
        req.cookies = "t" + std::to_string(t) + "=" + std::to_string(i);
        HttpReply reply;
        // Merged cookies list the returned ones first and then the given one, for example "a=1;
        // b=2; t0=0".
        if (http.request(req, &reply) == "c" && reply.cookies == "a=1; b=2; " + *req.cookies) {
          ++good;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good, 20);
}

// ---- the byte-returning members ----------------------------------------------

TEST_F(HttpAccessTest, FetchSendsItsOwnDefaults) {
  HttpRequest req;
  req.url = server.url("/hello");
  EXPECT_EQ(http.fetch(req), "hello");
  SeenRequest seen = server.lastRequest();
  // fetch sends its own User-Agent and Accept, and a Referer equal to the requested URL.
  EXPECT_EQ(seen.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_EQ(seen.header("Accept"), "*/*");
  EXPECT_EQ(seen.header("Referer"), req.url);
  EXPECT_EQ(seen.header("Accept-Language"), "zh-cn");

  // As with request, an extra header of any case replaces the default.
  req.extraHeaders = "user-agent: Picture/1.0";
  http.fetch(req);
  EXPECT_EQ(server.lastRequest().header("User-Agent"), "Picture/1.0");
  EXPECT_EQ(server.lastRequest().headerCount("User-Agent"), 1u);
}

TEST_F(HttpAccessTest, FetchSendsStoredCookiesUnlessCookiesAreGiven) {
  // Puts cookies in the store that fetch reads when a request gives none.
  setSystemCookies(http.cookieStore(), server.url("/any"), "sid=abc; lang=zh");
  struct Case {
    std::optional<std::string> cookies;
    std::string sent;
  };
  // No cookies value sends the stored ones, a given value replaces them, and an empty one sends
  // none.
  const Case cases[] = {
      {std::nullopt, "sid=abc; lang=zh"},
      {"x=1", "x=1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    HttpRequest req;
    req.url = server.url("/hello");
    req.cookies = c.cookies;
    EXPECT_EQ(http.fetch(req), "hello");
    EXPECT_EQ(server.lastRequest().header("Cookie"), c.sent) << c.cookies.value_or("(none)");
  }
}

TEST_F(HttpAccessTest, FetchWithStatusGivesCodeAndHeaders) {
  HttpRequest req;
  req.url = server.url("/missing");
  HttpReply reply;
  http.fetchWithStatus(req, &reply);
  // A 404 is a normal reply: statusCode and status report it, and the headers begin with its
  // status line.
  EXPECT_EQ(reply.statusCode, 404);
  EXPECT_EQ(reply.status, "404 Not Found");
  EXPECT_EQ(reply.headers.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);

  req.url = server.url("/cookies");
  req.cookies = "Cookie: z=9";
  EXPECT_EQ(http.fetchWithStatus(req, &reply), "c");
  EXPECT_EQ(reply.statusCode, 200);
  // The "Cookie: " prefix is stripped before sending, and the reply lists the returned cookies
  // ahead of z=9.
  EXPECT_EQ(reply.cookies, "a=1; b=2; z=9");
  SeenRequest seen = server.lastRequest();
  EXPECT_EQ(seen.header("Cookie"), "z=9");
  EXPECT_EQ(seen.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_EQ(seen.header("Referer"), req.url);
}

// ---- certificates ----------------------------------------------------------------

TEST(HttpAccessTls, SelfSignedServerIsRefusedUntilItsCertificateIsTrusted) {
  TempDir dir;
  const std::string cert = (dir / "cert.pem").string();
  const std::string key = (dir / "key.pem").string();
  ASSERT_TRUE(writeSelfSignedCertificate(cert, key));
  LocalHttpServer server(cert, key);
  server.server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure", "text/plain");
  });
  ASSERT_TRUE(server.start());

  HttpAccess http;
  HttpRequest req;
  req.url = server.url("/secure");
  HttpReply reply;
  // The self-signed certificate makes the call fail with 711, and no request reaches the handler.
  EXPECT_EQ(http.request(req, &reply), "");
  EXPECT_EQ(reply.status, "711 发送请求失败!");
  EXPECT_EQ(http.fetch(req), "");
  EXPECT_TRUE(server.requests().empty());

  // Trusting the certificate file on this HttpAccess makes the later calls succeed.
  http.setExtraCaFile(cert);
  EXPECT_EQ(http.request(req, &reply), "secure");
  EXPECT_EQ(reply.status, "200 OK");
  EXPECT_EQ(http.fetchWithStatus(req), "secure");
}

// ---- the pure pieces -------------------------------------------------------------

TEST(HttpAccessHeaders, NormaliseHeaderNames) {
  // Lines without a colon, empty lines and a trailing CRLF are dropped, and the remaining lines
  // are rejoined with CRLF.
  const std::pair<std::string, std::string> cases[] = {
      {"content-type: a/b", "Content-Type: a/b"},
      {"x-ABC: 1", "X-ABC: 1"},
      {"accept:*/*\r\nno colon here\r\n\r\nreferer: r", "Accept:*/*\r\nReferer: r"},
      {"a--b: 1", "A--B: 1"},
      {"host: h\r\n", "Host: h"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HttpAccess::normaliseHeaderNames(in), out) << in;
}

TEST(HttpAccessHeaders, HeaderValueIsTheFirstLineStartingWithTheName) {
  const std::string headers =
      "HTTP/1.1 302 Found\r\nlocation: /lower\r\nLocation: /a\r\nLocation: /b\r\n\r\n";
  // Matching is case-sensitive and takes the first match, so the lower-case location and the
  // second Location are skipped; the name must be followed directly by a colon.
  EXPECT_EQ(HttpAccess::headerValue(headers, "Location"), "/a");
  EXPECT_EQ(HttpAccess::headerValue(headers, "Connection"), "");
  EXPECT_EQ(HttpAccess::headerValue("Connection-X: 1\r\nConnection: close", "Connection"), "");
}

TEST(HttpAccessCookies, CookiesFromSetCookieLines) {
  // Only lines that start with "Set-Cookie:" in exactly that case count; each pair is cut at ';'
  // and trimmed, so " x=9 " gives x=9.
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n\r\n", "a=1; b=2"},
      {"Set-Cookie:  x=9 ;Path=/\r\nset-cookie: y=1\r\nX-Set-Cookie: z=1\r\n", "x=9"},
      {"HTTP/1.1 200 OK\r\n\r\n", ""},
  };
  for (const auto& [headers, cookies] : cases) {
    EXPECT_EQ(HttpAccess::cookiesFromHeaders(headers), cookies) << headers;
  }
}

TEST(HttpAccessCookies, MergeKeepsReturnedValuesDropsDeletedAndRepeats) {
  struct Case {
    std::string given, returned, merged;
  };
  // Returned pairs come first in their own order, then the given names they did not replace.
  // Deleted values and repeats are dropped, a "Cookie: " prefix is stripped and spaces around '='
  // are removed. For example, "Cookie: s=1; t=2" with t=5 gives "t=5; s=1".
  const Case cases[] = {
      {"a=0; c=3", "a=1; b=deleted", "a=1; c=3"},
      {"a=0; c=3", "", "a=0; c=3"},
      {"c=3; c=3", "a=1; a=1", "a=1; c=3"},
      {"Cookie: s=1; t=2", "t=5", "t=5; s=1"},
      {"s = 1", "", "s=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HttpAccess::mergeCookies(c.given, c.returned), c.merged) << c.given;
  }
}

}  // namespace

TEST(HttpAccessCancel, ACancelledCallReturnsPromptlyWithNothing) {
  RawTcpServer silent([](const std::string&) { return std::optional<std::string>(); });
  std::atomic<bool> stop{false};
  HttpAccess http;
  HttpRequest req;
  req.url = silent.url("/poll");
  // The call watches this flag; setting it from another thread after 200 ms must end the call with
  // an empty result and a status set.
  req.cancel = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  HttpReply reply;
  // Without the cancel this would wait for the 30-second time-out.
  EXPECT_EQ(http.request(req, &reply), "");
  stopper.join();
  EXPECT_TRUE(stop.load());
  EXPECT_FALSE(reply.status.empty());
}
