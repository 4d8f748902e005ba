// The QR-image service "/ewm/": a PNG QR code of a text, about `size`
// pixels wide.
//
//   GET /ewm/?size=160&text=<text>     text to the end of the query
//   GET /ewm/?text=<text>&size=160     text up to the last "&size=<digits>"
//
// The station appends the text as it is, without URL encoding, so it may hold
// "/", ":", "*", "&" and even "?" ("…/reg?milkstation=8*milkstaff=1"); the
// query is therefore cut by hand from the raw request target, and "%XX"
// escapes (which the station's HTTP client adds for spaces and non-ASCII
// bytes) are resolved. A missing size means 160 pixels.
//
// httplib refuses a request target with a second "?" before any handler
// sees it, so the service also runs on a listener of its own (RawQueryServer)
// that reads the request head itself and escapes every "?" after the first.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "cloud_context.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "qr_png.h"
#include "services.h"

namespace {

constexpr int kDefaultSize = 160;
constexpr int kMinSize = 16;
constexpr int kMaxSize = 2000;

// Splits the raw query into the text and the size (empty when not given);
// false when the query has neither form.
bool splitQrQuery(const std::string& query, std::string* text, std::string* size) {
  static const std::string kText = "text=", kSize = "size=", kSizeAfter = "&size=";
  if (query.rfind(kSize, 0) == 0) {
    const auto amp = query.find('&');
    if (amp == std::string::npos || query.compare(amp + 1, kText.size(), kText) != 0) {
      return false;
    }
    *size = query.substr(kSize.size(), amp - kSize.size());
    *text = query.substr(amp + 1 + kText.size());
    return true;
  }
  if (query.rfind(kText, 0) != 0) return false;
  std::string rest = query.substr(kText.size());
  const auto at = rest.rfind(kSizeAfter);
  size->clear();
  if (at != std::string::npos && isDigits(std::string_view(rest).substr(at + kSizeAfter.size()))) {
    *size = rest.substr(at + kSizeAfter.size());
    rest.resize(at);
  }
  *text = std::move(rest);
  return true;
}

void badRequest(httplib::Response& res, const char* why) {
  res.status = 400;
  res.set_content(std::string(why) + "\n", "text/plain; charset=utf-8");
}

void qrImage(const httplib::Request& req, httplib::Response& res) {
  const auto mark = req.target.find('?');
  std::string raw, sizeText;
  if (mark == std::string::npos || !splitQrQuery(req.target.substr(mark + 1), &raw, &sizeText)) {
    return badRequest(res, "text missing");
  }
  int size = kDefaultSize;
  if (!sizeText.empty()) {
    if (!isDigits(sizeText) || sizeText.size() > 4) return badRequest(res, "bad size");
    size = std::stoi(sizeText);
    if (size < kMinSize || size > kMaxSize) return badRequest(res, "bad size");
  }
  const std::string qrText = httplib::detail::decode_url(raw, false);
  if (qrText.empty() || text::utf8ToLocal(qrText) != qrText) return badRequest(res, "bad text");
  const int modules = qrModuleCount(qrText);
  if (modules == 0) return badRequest(res, "text too long for a QR code");
  // The module size that comes nearest the size asked for.
  const int moduleSize = std::max(1, (size + modules / 2) / modules);
  const std::string png = qrPng(qrText, moduleSize);
  if (png.empty()) return badRequest(res, "bad text");
  res.set_content(png, "image/png");
}

std::string addressText(const sockaddr_storage& a, int* port) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &v4->sin_addr, buf, sizeof buf);
    *port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, buf, sizeof buf);
    *port = ntohs(v6->sin6_port);
  }
  return buf;
}

// One request already read: the head (and whatever followed it) is read
// from memory, the answer is collected and sent afterwards.
class HeadStream : public httplib::Stream {
 public:
  HeadStream(int sock, std::string in) : sock_(sock), in_(std::move(in)) {}
  bool is_readable() const override { return pos_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size() - pos_);
    std::memcpy(ptr, in_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = addressText(a, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = addressText(a, &port);
  }
  socket_t socket() const override { return sock_; }
  const std::string& output() const { return out_; }

 private:
  int sock_;
  std::string in_;
  size_t pos_ = 0;
  std::string out_;
};

constexpr std::size_t kMaxHead = 16 * 1024;
constexpr int kWaitMs = 5000;

// Reads up to the blank line that ends the request head.
bool readHead(int sock, std::string& data) {
  char buf[4096];
  while (data.find("\r\n\r\n") == std::string::npos) {
    if (data.size() > kMaxHead) return false;
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) return false;
    const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  return true;
}

bool sendAll(int sock, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    pollfd p{sock, POLLOUT, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) return false;
    const ssize_t n = ::send(sock, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Every "?" after the first one in the request line's target becomes "%3F".
void escapeLaterQuestionMarks(std::string& head) {
  const auto lineEnd = head.find("\r\n");
  const auto start = head.find(' ');
  if (lineEnd == std::string::npos || start == std::string::npos || start > lineEnd) return;
  const auto end = head.rfind(' ', lineEnd);
  const auto mark = head.find('?', start);
  if (end == std::string::npos || end <= start || mark == std::string::npos || mark >= end) return;
  const std::string query = head.substr(mark + 1, end - mark - 1);
  head.replace(mark + 1, end - mark - 1, text::replaceAll(query, "?", "%3F"));
}

// An httplib server that takes one request per connection and escapes the
// request target before httplib parses it (see the top of this file).
class RawQueryServer : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override {
    std::string head;
    bool ok = readHead(sock, head);
    if (ok) {
      escapeLaterQuestionMarks(head);
      HeadStream stream(sock, std::move(head));
      bool closed = false;
      ok = process_request(stream, /*close_connection=*/true, closed, nullptr);
      ok = sendAll(sock, stream.output()) && ok;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }
};

}  // namespace

void registerQrImageService(httplib::Server& server) { server.Get(R"(/ewm/?)", qrImage); }

std::unique_ptr<httplib::Server> makeQrImageServer() {
  auto server = std::make_unique<RawQueryServer>();
  registerQrImageService(*server);
  return server;
}
