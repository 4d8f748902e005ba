// station-cloud: the outside services of the station program, stood in on
// this machine in front of a real MariaDB server.
//
//   station-cloud serve --config FILE [--port N]
//   station-cloud init-schema --config FILE
//   station-cloud add-account --config FILE --user U [--password-file F] [--name N]
//                             [--workhours W] [--openid O]
//   station-cloud set-password --config FILE --user U [--password-file F]
//
// The password is read from the file's first line or, without
// --password-file, from the first line of standard input (without echo on a
// terminal); never from the command line, which every local user can read.
//   station-cloud revoke-tokens --config FILE --user U
//       signs every program of station U out of the relay (its station
//       tokens end; it signs in again)
//   station-cloud seed-demo --config FILE
//   station-cloud db-health --config FILE --db-port P --port N
//       serves "GET /" on 127.0.0.1:N: 200 while the Galera node on
//       127.0.0.1:P is ready for writes, else 503 (health_service.cpp); it
//       signs in as [cloud] db_health_user (password in
//       db_health_password_file), a user with no rights at all
//   station-cloud show-application --config FILE --login L
//       the latest shop application of L, with the password it was made
//       with: only here does the operator see it
#include <httplib.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "accounts.h"
#include "body_limits.h"
#include "cloud_context.h"
#include "demo_seed.h"
#include "services.h"
#include "station_tokens.h"

namespace {

httplib::Server* gServer = nullptr;
httplib::Server* gTlsServer = nullptr;
httplib::Server* gQrServer = nullptr;
httplib::Server* gStaffServer = nullptr;

void onSignal(int) {
  stopWxOpenWaits();
  if (gServer) gServer->stop();
  if (gTlsServer) gTlsServer->stop();
  if (gQrServer) gQrServer->stop();
  if (gStaffServer) gStaffServer->stop();
}

// The first line of the stream, without its line break.
std::string firstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The password of add-account and set-password (see the top of the file).
std::optional<std::string> readPassword(const std::map<std::string, std::string>& opt,
                                        std::string* error) {
  if (opt.count("password")) {
    *error =
        "--password is not taken: the command line is visible to every user of this machine; "
        "give the password on standard input or in a file named by --password-file";
    return std::nullopt;
  }
  if (auto file = opt.find("password-file"); file != opt.end()) {
    std::ifstream in(file->second);
    if (!in) {
      *error = "cannot read the password file " + file->second;
      return std::nullopt;
    }
    return firstLine(in);
  }
  termios saved{};
  const bool terminal = ::isatty(0) && ::tcgetattr(0, &saved) == 0;
  if (terminal) {
    std::fprintf(stderr, "password: ");
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(0, TCSANOW, &quiet);
  }
  std::string password = firstLine(std::cin);
  if (terminal) {
    ::tcsetattr(0, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  return password;
}

int usage() {
  std::fprintf(stderr,
               "usage: station-cloud serve|init-schema|add-account|set-password|revoke-tokens|"
               "seed-demo|"
               "show-application "
               "--config FILE "
               "[options]\n");
  return 2;
}

// Binds the listener, or says on standard error why the service can't start.
bool bindOrSay(httplib::Server& server, const std::string& address, int port) {
  if (server.bind_to_port(address.c_str(), port)) return true;
  std::fprintf(stderr, "station-cloud: cannot listen on %s:%d\n", address.c_str(), port);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  std::map<std::string, std::string> opt;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k.rfind("--", 0) != 0) return usage();
    opt[k.substr(2)] = argv[i + 1];
  }
  CloudConfig config;
  std::string error;
  if (!config.load(opt["config"], &error)) {
    std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
    return 1;
  }
  if (opt.count("port")) {
    const auto port = parsePort(opt["port"]);
    if (!port) {
      std::fprintf(stderr, "station-cloud: --port %s is not a port number (1 to 65535)\n",
                   opt["port"].c_str());
      return 2;
    }
    config.port = *port;
  }
  CloudContext ctx(config);

  if (cmd == "init-schema") {
    if (!initSchema(ctx, &error)) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "add-account") {
    AccountSpec spec;
    spec.user = opt["user"];
    const auto password = readPassword(opt, &error);
    if (!password) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 2;
    }
    spec.password = *password;
    if (spec.password.empty()) {
      std::fprintf(stderr, "station-cloud: the password is empty\n");
      return 2;
    }
    spec.name = opt.count("name") ? opt["name"] : spec.user;
    if (opt.count("workhours")) spec.workhours = opt["workhours"];
    if (opt.count("openid")) spec.openid = opt["openid"];
    if (!initSchema(ctx, &error) || !addAccount(ctx, spec, &error)) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "set-password") {
    const auto password = readPassword(opt, &error);
    if (!password) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 2;
    }
    if (!setAccountPassword(ctx, opt["user"], *password, &error)) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "revoke-tokens") {
    unsigned long long revoked = 0;
    if (!isValidAccountName(opt["user"]) ||
        !revokeStationTokens(ctx, opt["user"], &error, &revoked)) {
      std::fprintf(stderr, "station-cloud: %s\n",
                   error.empty() ? "invalid account name" : error.c_str());
      return 1;
    }
    std::printf("revoked %llu token(s) of %s\n", revoked, opt["user"].c_str());
    return 0;
  }
  if (cmd == "show-application") {
    const auto application = shopApplication(ctx, opt["login"], &error);
    if (!application) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 1;
    }
    std::printf("login=%s\nshopname=%s\ntel=%s\nlevel=%s\napproved=%s\npassword=%s\n",
                application->login.c_str(), application->shopName.c_str(), application->tel.c_str(),
                application->level.c_str(), application->approved ? "yes" : "no",
                application->password.c_str());
    return 0;
  }
  if (cmd == "seed-demo") {
    DemoAccount demo;
    if (!seedDemo(ctx, demo, &error)) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 1;
    }
    std::printf("demo station: account %s, password %s\n", demo.user.c_str(),
                demo.password.c_str());
    return 0;
  }
  if (cmd == "db-health") {
    const auto dbPort = parsePort(opt["db-port"]);
    if (!dbPort || !opt.count("port")) return usage();
    MysqlParams node;
    node.host = "127.0.0.1";
    node.port = *dbPort;
    node.user = config.dbHealthUser;
    node.password = config.dbHealthPassword;
    node.connectTimeoutSeconds = 2;
    node.readTimeoutSeconds = 2;
    node.writeTimeoutSeconds = 2;
    httplib::Server health;
    health.Get("/", [node](const httplib::Request&, httplib::Response& res) {
      bool healthy = false;
      const std::string said = galeraNodeHealth(node, &healthy);
      res.status = healthy ? 200 : 503;
      res.set_content(said + "\n", "text/plain; charset=utf-8");
    });
    gServer = &health;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    if (!bindOrSay(health, config.bindAddress, config.port)) return 1;
    health.listen_after_bind();
    return 0;
  }
  if (cmd != "serve") return usage();

  httplib::Server server;
  // Long polls (the WeChat QR status) hold a worker each while they wait, so
  // keep enough workers that they never starve the other services.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  limitBodies(server);
  keepConnections(server);
  registerRelayService(server, ctx);
  registerAccountService(server, ctx);
  registerWxOpenService(server, ctx);
  registerMallService(server, ctx);
  // The staff site has an upload of the same path as the mall's, so it gets a
  // listener of its own; without one its pages stay here, without the upload.
  if (config.staffSitePort == 0) registerStaffSiteService(server, ctx, false);
  registerIpLookupService(server, ctx);
  registerAreaService(server, ctx);
  registerQrImageService(server);
  registerHealthService(server, ctx);
  gServer = &server;
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  if (!bindOrSay(server, config.bindAddress, config.port)) return 1;
  // The QR-image service also has a listener of its own: the texts it is
  // given carry a second "?", which the main listener refuses.
  std::unique_ptr<httplib::Server> qrServer;
  std::thread qrThread;
  if (config.qrPort > 0) {
    qrServer = makeQrImageServer();
    limitBodies(*qrServer);
    keepConnections(*qrServer);
    if (!bindOrSay(*qrServer, config.bindAddress, config.qrPort)) return 1;
    gQrServer = qrServer.get();
  }
  std::unique_ptr<httplib::Server> staffServer;
  std::thread staffThread;
  if (config.staffSitePort > 0) {
    staffServer = std::make_unique<httplib::Server>();
    limitBodies(*staffServer);
    keepConnections(*staffServer);
    registerStaffSiteService(*staffServer, ctx, true);
    if (!bindOrSay(*staffServer, config.bindAddress, config.staffSitePort)) return 1;
    gStaffServer = staffServer.get();
  }
  // The download service is served over HTTPS only (the updater refuses
  // anything else), on its own listener and thread.
  std::unique_ptr<httplib::SSLServer> tlsServer;
  std::thread tlsThread;
  if (config.tlsPort > 0) {
    tlsServer = std::make_unique<httplib::SSLServer>(config.tlsCert.c_str(), config.tlsKey.c_str());
    if (!tlsServer->is_valid()) {
      std::fprintf(stderr, "station-cloud: cannot use the certificate %s and key %s\n",
                   config.tlsCert.c_str(), config.tlsKey.c_str());
      return 1;
    }
    limitBodies(*tlsServer);
    keepConnections(*tlsServer);
    registerDownloadService(*tlsServer, ctx);
    if (!bindOrSay(*tlsServer, config.bindAddress, config.tlsPort)) return 1;
    gTlsServer = tlsServer.get();
    tlsThread = std::thread([&tlsServer] { tlsServer->listen_after_bind(); });
    std::fprintf(stderr, "station-cloud: HTTPS on %s:%d\n", config.bindAddress.c_str(),
                 config.tlsPort);
  }
  if (staffServer) {
    staffThread = std::thread([&staffServer] { staffServer->listen_after_bind(); });
    std::fprintf(stderr, "station-cloud: staff site on %s:%d\n", config.bindAddress.c_str(),
                 config.staffSitePort);
  }
  if (qrServer) {
    qrThread = std::thread([&qrServer] { qrServer->listen_after_bind(); });
    std::fprintf(stderr, "station-cloud: QR images on %s:%d\n", config.bindAddress.c_str(),
                 config.qrPort);
  }
  std::fprintf(stderr, "station-cloud: listening on %s:%d\n", config.bindAddress.c_str(),
               config.port);
  server.listen_after_bind();
  if (staffServer) {
    staffServer->stop();
    staffThread.join();
  }
  if (qrServer) {
    qrServer->stop();
    qrThread.join();
  }
  if (tlsServer) {
    tlsServer->stop();
    tlsThread.join();
  }
  return 0;
}
