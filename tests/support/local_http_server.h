// Real servers on 127.0.0.1 for tests that go over the wire.
//
// LocalHttpServer: a cpp-httplib server (plain or TLS) on a free port,
// listening on its own thread from start() until it is destroyed. Set routes
// on server() before start(); every request is recorded before routing.
//
// RawTcpServer: a bare socket server for what a well-behaved HTTP server will
// not do (a body cut short, no answer at all) and for reading the request
// bytes exactly as they arrived, header order included.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

// One request as the server saw it.
struct SeenRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // as in the request line
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Value of the first header of that name (any letter case), or empty.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
  std::size_t headerCount(std::string_view name) const;
};

class LocalHttpServer {
 public:
  LocalHttpServer();  // plain HTTP
  // HTTPS with a certificate and key in PEM files.
  LocalHttpServer(const std::string& certPemPath, const std::string& keyPemPath);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  httplib::Server& server();
  // Binds 127.0.0.1 on a free port and waits until it accepts. False when
  // binding failed.
  bool start();
  void stop();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https) followed by the path.
  std::string url(std::string_view path = "") const;
  std::vector<SeenRequest> requests() const;
  SeenRequest lastRequest() const;

 private:
  void recordRequests();

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

class RawTcpServer {
 public:
  // What to send back for the raw request bytes (headers and, by its
  // Content-Length, the body). The connection is closed after sending;
  // nullopt sends nothing and holds the connection open until the server
  // stops, like a server that accepted and never answered.
  using Reply = std::function<std::optional<std::string>(const std::string& request)>;

  explicit RawTcpServer(Reply reply);
  ~RawTcpServer();
  RawTcpServer(const RawTcpServer&) = delete;
  RawTcpServer& operator=(const RawTcpServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path = "") const;
  std::vector<std::string> requests() const;

 private:
  void serve();

  Reply reply_;
  int listenFd_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
};

// A port on 127.0.0.1 on which nothing listens (bound briefly, then closed).
int unusedLocalPort();

// Writes a fresh self-signed certificate for "127.0.0.1" (as subject and as
// IP address) and its key, both PEM. False when OpenSSL fails.
bool writeSelfSignedCertificate(const std::string& certPemPath, const std::string& keyPemPath);
