// Request bodies have a cap per route: a body over it is refused from its
// header alone, before the server reads (or keeps) any of it, and the server
// goes on answering everyone else.
#include "body_limits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "data/clock.h"
#include "data/http_access.h"
#include "station/account_client.h"
#include "support/cloud_env.h"

namespace {

// Sends the request head and `bodyStart` and returns the start of the
// reply's status line. A server that judges the head alone answers at once;
// one that waits for the rest of the body stated in the head gives up after
// its read time-out and answers 400.
std::string statusAfterHead(const std::string& head, const std::string& bodyStart) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "<no socket>";
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(cloudConfig().port));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string out = head + bodyStart;
    if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size())) {
      char buf[1024];
      ssize_t n;
      while (reply.find("\r\n") == std::string::npos && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) {
        reply.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(fd);
  return reply.substr(0, std::min<std::size_t>(12, reply.find("\r\n")));
}

std::string postHead(const std::string& path, const std::string& lengthLine) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n" +
         lengthLine + "\r\n";
}

bool accountServiceAnswers() {
  HttpAccess http;
  SystemClock clock;
  const std::string reply = AccountClient(http, cloudDeployment(), clock).call("ini");
  return reply.find("app_bb") != std::string::npos;
}

TEST(BodyLimits, BodiesOverTheirRoutesCapAreRefusedFromTheHead) {
  REQUIRE_CLOUD();
  const std::string twentyMb = "Content-Length: " + std::to_string(20 * 1024 * 1024) + "\r\n";
  struct Case {
    std::string path, lengthLine;
    std::string status;
    std::string body = "user=a&password=";
  } cases[] = {
      {"/api.php?action=login", twentyMb, "HTTP/1.1 413"},
      {"/seller_api/Index/login", twentyMb, "HTTP/1.1 413"},
      {"/admin/mall/member", twentyMb, "HTTP/1.1 413"},
      {"/upload.php?shop=shop1", twentyMb, "HTTP/1.1 413"},
      // Each route its own cap: a body the seller pages would take is too
      // large for the account service.
      {"/api.php?action=login", "Content-Length: 100000\r\n", "HTTP/1.1 413"},
      // A body without a stated length could go on without end.
      // (A well-formed chunk: a proxy in front refuses a malformed one itself.)
      {"/api.php?action=login", "Transfer-Encoding: chunked\r\n", "HTTP/1.1 411",
       "10\r\nuser=a&password=\r\n0\r\n\r\n"},
      {"/admin/mall/member", "", "HTTP/1.1 411"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.lengthLine);
    EXPECT_EQ(statusAfterHead(postHead(c.path, c.lengthLine), c.body), c.status);
  }
  EXPECT_EQ(bodyLimitFor("/api.php"), 16u * 1024);
  EXPECT_TRUE(accountServiceAnswers());
}

TEST(BodyLimits, TwentyMegabytePostIsRefusedAndTheServerKeepsAnswering) {
  REQUIRE_CLOUD();
  const std::string big(20 * 1024 * 1024, 'a');
  // The program's HTTP routine (it announces a large body and waits for the
  // server's go-ahead) and a plain client that sends it all at once.
  HttpAccess http;
  HttpRequest req;
  req.url = cloudDeployment().accountBase + "/api.php?action=login";
  req.method = HttpMethod::Post;
  req.body = "user=" + big;
  HttpReply reply;
  http.fetchWithStatus(req, &reply);
  EXPECT_EQ(reply.statusCode, 413) << reply.status;

  // The server may close the connection while the client still writes.
  std::signal(SIGPIPE, SIG_IGN);
  httplib::Client client("127.0.0.1", cloudConfig().port);
  auto res = client.Post("/seller_api/Index/login", big, "application/x-www-form-urlencoded");
  // What the server must not do is take the body.
  if (res) {
    EXPECT_EQ(res->status, 413);
  }
  EXPECT_TRUE(accountServiceAnswers());
}

}  // namespace
