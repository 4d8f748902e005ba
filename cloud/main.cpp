// station-cloud: the outside services of the station program, stood in on
// this machine in front of a real MariaDB server.
//
//   station-cloud serve --config FILE [--port N]
//   station-cloud init-schema --config FILE
//   station-cloud add-account --config FILE --user U --password P [--name N]
//                             [--workhours W] [--openid O]
//   station-cloud seed-demo --config FILE
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include "accounts.h"
#include "cloud_context.h"
#include "demo_seed.h"
#include "services.h"

namespace {

httplib::Server* gServer = nullptr;

void onSignal(int) {
  if (gServer) gServer->stop();
}

int usage() {
  std::fprintf(stderr,
               "usage: station-cloud serve|init-schema|add-account|seed-demo --config FILE "
               "[options]\n");
  return 2;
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
  if (!config.load(opt["config"])) {
    std::fprintf(stderr, "station-cloud: cannot read the settings file %s\n",
                 opt["config"].c_str());
    return 1;
  }
  if (opt.count("port")) config.port = std::stoi(opt["port"]);
  CloudContext ctx(config);
  std::string error;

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
    spec.password = opt["password"];
    spec.name = opt.count("name") ? opt["name"] : spec.user;
    if (opt.count("workhours")) spec.workhours = opt["workhours"];
    if (opt.count("openid")) spec.openid = opt["openid"];
    if (!initSchema(ctx, &error) || !addAccount(ctx, spec, &error)) {
      std::fprintf(stderr, "station-cloud: %s\n", error.c_str());
      return 1;
    }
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
  if (cmd != "serve") return usage();

  httplib::Server server;
  registerRelayService(server, ctx);
  registerAccountService(server, ctx);
  gServer = &server;
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  if (!server.bind_to_port(config.bindAddress.c_str(), config.port)) {
    std::fprintf(stderr, "station-cloud: cannot listen on %s:%d\n", config.bindAddress.c_str(),
                 config.port);
    return 1;
  }
  std::fprintf(stderr, "station-cloud: listening on %s:%d\n", config.bindAddress.c_str(),
               config.port);
  server.listen_after_bind();
  return 0;
}
