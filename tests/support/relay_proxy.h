// The network between a workstation and the real relay, for the faults the
// relay itself cannot be made to show: every request is passed on to the
// test run's station-cloud and its reply passed back, except that the next
// write (an update, insert, delete or SQL command) can
//   - lose its reply after the relay ran it (the workstation sees a
//     connection closed without an answer, as when a reply times out),
//   - be lost before it reaches the relay,
// with, optionally, something done meanwhile (another workstation's write)
// and the relay out of reach from then on (station-cloud stopped in the
// middle). Reads always go to the real relay while it is in reach. It can
// also let only the next n requests through and cut the relay off after
// them (a relay that stops answering right after a write), or answer every
// request itself with a given text (a reply the real relay never sends).
#pragma once

#include <httplib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "data/deployment.h"
#include "data/rc4.h"
#include "data/text.h"
#include "support/local_http_server.h"

class RelayProxy {
 public:
  enum class Write { PassOn, LoseReply, LoseRequest };

  explicit RelayProxy(Deployment real)
      : real_(std::move(real)),
        server_([this](const std::string& request) { return answer(request); }) {}

  // The deployment whose relay is this proxy.
  Deployment deployment() const {
    Deployment d = real_;
    d.relayBase = server_.url();
    return d;
  }

  // What happens to the next write. `meanwhile` runs after the write reached
  // the relay (before, for LoseRequest) and before the workstation hears of
  // it; with `cutOffAfter` nothing reaches the relay afterwards.
  void nextWrite(Write how, std::function<void()> meanwhile = nullptr, bool cutOffAfter = false) {
    std::lock_guard lock(mutex_);
    how_ = how;
    meanwhile_ = std::move(meanwhile);
    cutOffAfter_ = cutOffAfter;
  }
  // Runs `act` just before the next write is passed on (the write itself
  // goes through as usual).
  void beforeNextWrite(std::function<void()> act) {
    std::lock_guard lock(mutex_);
    before_ = std::move(act);
  }
  void cutOff(bool off) {
    std::lock_guard lock(mutex_);
    cutOff_ = off;
  }
  // Every request from now on is answered with `body` (status 200) without
  // reaching the relay.
  void answerAll(std::string body) {
    std::lock_guard lock(mutex_);
    answerAll_ = std::move(body);
  }
  // The next `n` requests, reads and writes alike, reach the relay; every
  // later one is closed without an answer.
  void passOnly(int n) {
    std::lock_guard lock(mutex_);
    passesLeft_ = n;
  }
  int writesSeen() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  // The command inside a relay request ("nonce| |UPD| |..."), or "".
  std::string command(const std::string& target) const {
    const std::size_t at = target.find("data=");
    if (at == std::string::npos) return {};
    const std::size_t end = target.find_first_of("& ", at + 5);
    const std::string hex = target.substr(at + 5, end == std::string::npos ? end : end - at - 5);
    return rc4(real_.relayKey, text::fromHex(hex));
  }

  static std::string httpReply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

  std::optional<std::string> answer(const std::string& request) {
    const std::size_t space = request.find(' ');
    const std::size_t end = request.find(' ', space + 1);
    const std::string target = request.substr(space + 1, end - space - 1);
    const std::string cmd = command(target);
    const bool write =
        cmd.find("| |UPD| |") != std::string::npos || cmd.find("| |SQL| |") != std::string::npos;
    Write how = Write::PassOn;
    std::function<void()> meanwhile, before;
    bool cutAfter = false;
    {
      std::lock_guard lock(mutex_);
      if (cutOff_ || passesLeft_ == 0) return std::string();  // closed without an answer
      if (answerAll_) return httpReply(200, *answerAll_);
      if (passesLeft_ > 0) --passesLeft_;
      if (write) {
        ++writes_;
        how = std::exchange(how_, Write::PassOn);
        meanwhile = std::exchange(meanwhile_, nullptr);
        before = std::exchange(before_, nullptr);
        cutAfter = std::exchange(cutOffAfter_, false);
      }
    }
    if (before) before();
    std::optional<std::string> reply;
    if (how != Write::LoseRequest) {
      httplib::Client client(real_.relayBase);
      client.set_read_timeout(60, 0);
      // The station token goes on with the command, as any proxy passes
      // headers it does not know.
      httplib::Headers headers;
      for (const std::string& line : text::splitNonEmpty(request, "\r\n")) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos &&
            text::toLowerAscii(line.substr(0, colon)) == "x-station-token") {
          headers.emplace("X-Station-Token", text::trim(line.substr(colon + 1)));
        }
      }
      if (auto res = client.Get(target, headers)) reply = httpReply(res->status, res->body);
    }
    if (meanwhile) meanwhile();
    if (cutAfter) cutOff(true);
    if (how != Write::PassOn || !reply) return std::string();
    return reply;
  }

  Deployment real_;
  mutable std::mutex mutex_;
  Write how_ = Write::PassOn;
  std::function<void()> meanwhile_, before_;
  bool cutOffAfter_ = false;
  bool cutOff_ = false;
  int passesLeft_ = -1;  // -1: no limit
  std::optional<std::string> answerAll_;
  int writes_ = 0;
  RawTcpServer server_;
};
