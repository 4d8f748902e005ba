// A relay in front of the test run's relay: it passes requests on until told
// how many more may pass, then answers every further one with status 503, as
// a relay does that stops answering in the middle of an action. The requests
// that pass reach the real relay and its database unchanged.
#pragma once

#include <httplib.h>

#include <atomic>
#include <string>

#include "support/cloud_env.h"
#include "support/local_http_server.h"

class RelayGate {
 public:
  RelayGate() {
    server_.server().Get("/rc4.php", [this](const httplib::Request& req, httplib::Response& res) {
      if (passes_.fetch_sub(1) <= 0) {
        res.status = 503;
        return;
      }
      httplib::Client relay(cloudDeployment().relayBase);
      const auto answer = relay.Get(req.target);
      if (!answer) {
        res.status = 502;
        return;
      }
      res.status = answer->status;
      res.set_content(answer->body, answer->get_header_value("Content-Type"));
    });
  }

  bool start() { return server_.start(); }
  // The relay base of a deployment that goes through the gate.
  std::string url() const { return server_.url(); }
  // The next `n` requests pass, every later one fails.
  void passNext(int n) { passes_ = n; }

 private:
  LocalHttpServer server_;
  std::atomic<int> passes_{1 << 30};
};
