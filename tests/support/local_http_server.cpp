#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "data/text.h"

namespace {

std::string baseUrl(bool tls, int port) {
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
}

}  // namespace

// ---- SeenRequest -------------------------------------------------------------

std::string SeenRequest::header(std::string_view name) const {
  // Both names are lowercased before comparing and the first match wins, so with two "X-A" headers
  // only the first value is returned.
  const std::string wanted = text::toLowerAscii(name);
  for (const auto& [k, v] : headers) {
    if (text::toLowerAscii(k) == wanted) return v;
  }
  return {};
}

bool SeenRequest::hasHeader(std::string_view name) const { return headerCount(name) > 0; }

std::size_t SeenRequest::headerCount(std::string_view name) const {
  const std::string wanted = text::toLowerAscii(name);
  std::size_t n = 0;
  // Each matching header adds one, so duplicates show up; for example, two Cookie headers give 2.
  for (const auto& [k, v] : headers) n += text::toLowerAscii(k) == wanted;
  return n;
}

// ---- LocalHttpServer ---------------------------------------------------------

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<httplib::Server>()) {
  recordRequests();
}

LocalHttpServer::LocalHttpServer(const std::string& certPemPath, const std::string& keyPemPath)
    : server_(std::make_unique<httplib::SSLServer>(certPemPath.c_str(), keyPemPath.c_str())),
      tls_(true) {
  recordRequests();
}

void LocalHttpServer::recordRequests() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    SeenRequest seen{req.method, req.path, req.target, {}, req.body};
    for (const auto& [k, v] : req.headers) seen.headers.emplace_back(k, v);
    std::lock_guard lock(mutex_);
    seen_.push_back(std::move(seen));
    // Returning Unhandled lets routing continue to the handlers set on server(), so recording
    // never changes the answer, and requests to unrouted paths are still recorded.
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

LocalHttpServer::~LocalHttpServer() { stop(); }

httplib::Server& LocalHttpServer::server() { return *server_; }

bool LocalHttpServer::start() {
  // is_valid is false, for example, when an SSL server could not load its certificate or key.
  if (!server_->is_valid()) return false;
  // bind_to_any_port picks a free port and returns it, or a negative value on failure.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // This version has no wait-until-ready: poll until the loop runs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 2 ms for up to 10 seconds; the return value says whether the loop came up in time.
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return server_->is_running();
}

void LocalHttpServer::stop() {
  // A server that was never started has no joinable thread, so stop does nothing and is safe to
  // call again from the destructor.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string LocalHttpServer::url(std::string_view path) const {
  return baseUrl(tls_, port_) + std::string(path);
}

std::vector<SeenRequest> LocalHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

SeenRequest LocalHttpServer::lastRequest() const {
  std::lock_guard lock(mutex_);
  return seen_.empty() ? SeenRequest{} : seen_.back();
}

// ---- RawTcpServer ------------------------------------------------------------

RawTcpServer::RawTcpServer(Reply reply) : reply_(std::move(reply)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose, and getsockname reads the chosen port back; on any failure
  // listenFd_ becomes -1, port_ stays -1 and no thread starts.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawTcpServer::~RawTcpServer() {
  // serve checks stopping_ at least every 50 ms, so the join returns soon; held connections are
  // closed only after the thread has ended.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  for (int fd : held_) ::close(fd);
  if (listenFd_ >= 0) ::close(listenFd_);
}

std::string RawTcpServer::url(std::string_view path) const {
  return baseUrl(false, port_) + std::string(path);
}

std::vector<std::string> RawTcpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawTcpServer::serve() {
  // Waits in 50 ms poll slices so a stop is noticed quickly; ms 100 allows at most two slices and
  // ms 3000 at most sixty.
  auto readable = [this](int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    for (int waited = 0; waited < ms && !stopping_; waited += 50) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  };
  while (!stopping_) {
    if (!readable(listenFd_, 100)) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;

    // The request: headers up to the blank line, then Content-Length bytes.
    std::string request;
    // needed stays npos until the blank line arrives, so reading goes on until then. Example:
    // headers ending at index 60 with Content-Length 10 give needed = 60 + 4 + 10 = 74.
    std::size_t needed = std::string::npos;
    char buf[4096];
    while (request.size() < needed && readable(fd, 3000)) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
      std::size_t end = request.find("\r\n\r\n");
      if (end != std::string::npos && needed == std::string::npos) {
        std::size_t length = 0;
        std::string lower = text::toLowerAscii(request.substr(0, end));
        // The leading CRLF anchors the match to the start of a header line; 17 is the length of
        // the searched text, so stoul parses what follows the colon.
        std::size_t at = lower.find("\r\ncontent-length:");
        if (at != std::string::npos) length = std::stoul(lower.substr(at + 17));
        needed = end + 4 + length;
      }
    }
    {
      std::lock_guard lock(mutex_);
      // The request is stored before reply_ runs, so a test sees it even when the reply holds the
      // connection open.
      requests_.push_back(request);
    }
    std::optional<std::string> answer = reply_(request);
    if (!answer) {
      held_.push_back(fd);
      continue;
    }
    std::size_t sent = 0;
    while (sent < answer->size()) {
      // MSG_NOSIGNAL stops a client that has already closed from raising SIGPIPE; the send fails
      // instead and the loop stops.
      ssize_t n = ::send(fd, answer->data() + sent, answer->size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
}

int unusedLocalPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    // sin_port is zero from value-initialisation, so bind picks a free port; the socket is closed
    // right after, leaving nothing listening there, and -1 comes back when bind or getsockname
    // fails.
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// ---- self-signed certificate --------------------------------------------------

bool writeSelfSignedCertificate(const std::string& certPemPath, const std::string& keyPemPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key && cert;
  if (ok) {
    // Version value 2 means X.509 v3, which the extensions below need; the serial number is taken
    // from the current time.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr)));
    // The certificate is valid from one hour before now until seven days after.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer equals the subject, and the extension context names cert as both issuer and
    // subject, which makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // Once ok is false, later extensions are still built and freed but not added;
      // X509_EXTENSION_free accepts null.
      ok = ok && ext && X509_add_ext(cert, ext, -1) == 1;
      X509_EXTENSION_free(ext);
    }
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(certPemPath.c_str(), "wb");
    FILE* k = std::fopen(keyPemPath.c_str(), "wb");
    // The files are opened only after signing succeeds; one file may still be created when the
    // other fails to open.
    ok = c && k && PEM_write_X509(c, cert) == 1 &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  // Both frees run on every path and accept null, so a failed EVP_EC_gen or X509_new is also
  // cleaned up.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}
