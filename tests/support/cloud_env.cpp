/*
 * Gives tests access to the running station-cloud. The deployment settings are read once, from the
 * file that MS_DEPLOYMENT names, and are then kept for the process; cloudAdmin's shared context is
 * built from them. makeTestAccount creates uniquely named station accounts through that context.
 * stationTokenFor signs an account in at the account service to get the token that relay commands
 * carry. scanReplyFor acts out a phone scan: it fetches a QR page, confirms the scan through the
 * admin endpoint, then waits for the sign-in reply.
 */
#include "support/cloud_env.h"

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "accounts.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "shell/qr_sign_in.h"
#include "station/account_client.h"

namespace {

const char* deploymentPath() {
  // An empty MS_DEPLOYMENT counts as unset, so cloudAvailable is false for it too.
  const char* p = std::getenv("MS_DEPLOYMENT");
  return p && *p ? p : nullptr;
}

}  // namespace

bool cloudAvailable() { return deploymentPath() != nullptr; }

const CloudConfig& cloudConfig() {
  // The static is set up once, on first use; without MS_DEPLOYMENT the config stays
  // default-constructed.
  static const CloudConfig config = [] {
    CloudConfig c;
    if (deploymentPath()) c.load(deploymentPath());
    return c;
  }();
  return config;
}

const Deployment& cloudDeployment() { return cloudConfig().deployment; }

CloudContext& cloudAdmin() {
  static CloudContext ctx(cloudConfig());
  return ctx;
}

std::string makeTestAccount(const std::string& password, const std::string& workhours,
                            const std::string& openid) {
  static std::atomic<int> counter{0};
  // The process id alone repeats across runs against the same database
  // (a developer's services keep their data): a few random letters each run.
  static const std::string run = [] {
    std::random_device random;
    std::string letters;
    for (int i = 0; i < 3; ++i) letters.push_back(static_cast<char>('a' + random() % 26));
    return letters;
  }();
  AccountSpec spec;
  // For example, process 4321, letters "kqz" and counter 0 give "t4321kqz0"; the atomic counter
  // keeps calls within one run apart.
  spec.user = "t" + std::to_string(::getpid()) + run + std::to_string(counter++);
  spec.password = password;
  spec.name = "测试站" + spec.user;
  spec.workhours = workhours;
  spec.openid = openid;
  std::string error;
  // Throws instead of returning, so a test stops at its setup.
  if (!addAccount(cloudAdmin(), spec, &error)) {
    throw std::runtime_error("cannot add test account: " + error);
  }
  return spec.user;
}

std::string stationTokenFor(const std::string& user, const std::string& password) {
  return stationTokenFor(cloudDeployment(), user, password);
}

std::string stationTokenFor(const Deployment& deployment, const std::string& user,
                            const std::string& password) {
  HttpAccess http;
  SystemClock clock;
  AccountClient account(http, deployment, clock);
  const std::string reply = account.call("login", {{"user", user}, {"password", password}});
  JsonReader json;
  JsonReader msg;
  // The reply's "msg" field is itself JSON text, so it is parsed a second time to reach the token.
  if (!json.parse(reply) || !msg.parse(json.getJson("msg"))) {
    throw std::runtime_error("cannot sign in " + user + ": " + reply);
  }
  // Quote characters are stripped from the token value; an empty result means the reply held no
  // token.
  const std::string token = text::replaceAll(msg.getJson("token"), "\"", "");
  if (token.empty()) throw std::runtime_error("no station token for " + user + ": " + reply);
  return token;
}

void signRelayIn(RelayClient& relay, const std::string& user, const std::string& password) {
  relay.setStationToken(stationTokenFor(user, password));
}

int confirmScan(const std::string& openid, int state) {
  httplib::Client client(cloudDeployment().wxOpenBase);
  auto res = client.Post("/admin/wx/confirm", {{"X-Admin-Token", cloudConfig().adminToken}},
                         httplib::Params{{"openid", openid}, {"state", std::to_string(state)}});
  // -1 when no response arrived at all.
  return res ? res->status : -1;
}

std::string scanReplyFor(const std::string& openid) {
  HttpAccess http;
  QrSignIn qr(http, cloudDeployment());
  const int state = newQrState();
  auto page = qr.fetchPage(state);
  // Empty on a failed page fetch or a non-200 confirm; stop is never set, so only waitForScan ends
  // the wait.
  if (!page || confirmScan(openid, state) != 200) return {};
  std::atomic<bool> stop{false};
  return qr.waitForScan(*page, state, stop).value_or(std::string());
}

bool cloudHasSeveralInstances() {
  const char* cluster = std::getenv("MS_CLUSTER");
  // Only the exact value "1" counts.
  return cluster && std::string(cluster) == "1";
}
