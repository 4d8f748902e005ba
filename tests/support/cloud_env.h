// The station-cloud and MariaDB that the test command starts: where they are
// and a fresh station account for a test.
#pragma once

#include <string>

#include "cloud_context.h"
#include "data/deployment.h"

// True when the test command has started the services (MS_DEPLOYMENT set).
// Tests that need them call requireCloud(), which fails the test with a
// message saying how to run it, rather than skip it silently.
bool cloudAvailable();
#define REQUIRE_CLOUD()                                                             \
  do {                                                                              \
    if (!cloudAvailable()) {                                                        \
      FAIL() << "station-cloud is not running: run the tests with scripts/test.sh"; \
    }                                                                               \
  } while (0)

// True when the services are the cluster of scripts/cluster.sh (MS_CLUSTER=1):
// requests are spread over several station-cloud instances, so what one
// instance ends at once (a revoked station token) another may still believe
// for the few seconds of its cache.
bool cloudHasSeveralInstances();

// The deployment settings of the running services.
const Deployment& cloudDeployment();
const CloudConfig& cloudConfig();
// A context for direct administration (schema, accounts) of the test database.
CloudContext& cloudAdmin();

// What a phone's scan gives the program: shows a QR page, confirms the scan
// for the open id with the admin action and returns the mall's login check
// reply ("access token|||||open id"); empty on failure.
std::string scanReplyFor(const std::string& openid);
// The admin action standing for a phone confirming the scan; HTTP status.
int confirmScan(const std::string& openid, int state);

// Signs the account in at the account service, as the program does, and
// gives the station token of the reply (what the relay must be sent with
// every command); throws when the sign-in fails. signRelayIn sets it on a
// relay client.
std::string stationTokenFor(const std::string& user, const std::string& password);
std::string stationTokenFor(const Deployment& deployment, const std::string& user,
                            const std::string& password);
class RelayClient;
void signRelayIn(RelayClient& relay, const std::string& user, const std::string& password);

// A new station account with a unique name ("t" + digits + suffix) and its
// database; returns the account name.
std::string makeTestAccount(
    const std::string& password = "secret1",
    const std::string& workhours = "|800|1700|测试奶站|0510-1|a@b.c|城东|||",
    const std::string& openid = "");
