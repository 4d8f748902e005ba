// station_load: many stations at work at once against station-cloud, through
// the program's own clients (AccountClient, RelayClient), for comparing the
// single services with the cluster of scripts/cluster.sh.
//
//   station_load --deployment FILE --stations N [--seconds S]
//                [--at SECONDS --run "COMMAND"]   (a drill: e.g. kill a node)
//
// Each station signs in, then loops over one step at a time, as a busy
// workstation does: read its orders (QUE), add an order row with a number
// of its own (INSERT), add one to a counter row (`number`=`number`+1, the
// relative update of the bottle ledger and the stock), load its product
// cache (QUE through the shared table's per-station view) and poll the mall
// for new orders with its seller session.
// Every write is recorded as acknowledged (the relay said "1"), refused (the
// relay said why: not applied) or unknown (no answer, or the relay said the
// outcome is unknown).
//
// The acknowledged-write check at the end reads every station's rows
// afresh: each acknowledged order row must be there exactly once, and the
// counter must be at least the acknowledged increments and at most those
// plus the unknown ones. Anything else is a lost or doubled write and is
// reported (exit status 1).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "accounts.h"
#include "cloud_context.h"
#include "data/clock.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "seller_store.h"
#include "station/account_client.h"

namespace {

using Steady = std::chrono::steady_clock;

enum class Outcome { Acknowledged, Refused, Unknown };

struct StationResult {
  std::string user;
  std::set<long> ackedOrders, unknownOrders;
  long ackedIncrements = 0, unknownIncrements = 0;
  long reads = 0, failedReads = 0;
  long refusedWrites = 0;
  std::vector<double> latencyMs;
  std::map<std::string, std::vector<double>> byKind;  // milliseconds per kind of step
  std::vector<std::pair<double, bool>> timeline;      // seconds since start, success
};

// The first few texts of each kind of failure, said once each at the end.
std::mutex gSeenMutex;
std::map<std::string, long> gSeen;
void noteFailure(const std::string& why) {
  std::lock_guard lock(gSeenMutex);
  ++gSeen[why.substr(0, 120)];
}

Outcome writeOutcome(const RelayRead& reply) {
  if (reply.ok && RelayClient::isWriteSuccess(reply.text)) return Outcome::Acknowledged;
  const std::string& e = reply.ok ? reply.text : reply.error;
  noteFailure("write: " + e);
  // The relay's own answers start with its failure mark; only the one that
  // says the outcome is unknown leaves the write open. No answer at all
  // (the connection cut, a timeout) leaves it open too.
  if (e.find("未知") != std::string::npos) return Outcome::Unknown;
  if (e.rfind("错误", 0) == 0) return Outcome::Refused;
  return Outcome::Unknown;
}

std::string signIn(const Deployment& d, const std::string& user, const std::string& password) {
  HttpAccess http;
  SystemClock clock;
  AccountClient account(http, d, clock);
  const std::string reply = account.call("login", {{"user", user}, {"password", password}});
  JsonReader json, msg;
  if (!json.parse(reply) || !msg.parse(json.getJson("msg"))) return {};
  return text::replaceAll(msg.getJson("token"), "\"", "");
}

// Signs the seller in at the mall as the program does; the cookie header of
// the session, empty on failure.
std::string mallSession(const std::string& mallBase, const std::string& user,
                        const std::string& password) {
  httplib::Client mall(mallBase);
  auto res = mall.Post("/seller_api/Login/login", "username=" + user + "&password=" + password,
                       "application/x-www-form-urlencoded");
  if (!res) return {};
  std::string cookies;
  auto [from, to] = res->headers.equal_range("Set-Cookie");
  for (auto it = from; it != to; ++it) {
    cookies += (cookies.empty() ? "" : "; ") + it->second.substr(0, it->second.find(';'));
  }
  return cookies;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i + 1 < argc; i += 2) opt[std::string(argv[i]).substr(2)] = argv[i + 1];
  const std::string config = opt.count("deployment") ? opt["deployment"] : "";
  const int stations = opt.count("stations") ? std::atoi(opt["stations"].c_str()) : 20;
  const int seconds = opt.count("seconds") ? std::atoi(opt["seconds"].c_str()) : 30;
  const double drillAt = opt.count("at") ? std::atof(opt["at"].c_str()) : -1;
  const std::string drill = opt.count("run") ? opt["run"] : "";
  CloudConfig cfg;
  std::string error;
  if (config.empty() || !cfg.load(config, &error)) {
    std::fprintf(stderr, "station_load: --deployment FILE: %s\n", error.c_str());
    return 2;
  }
  CloudContext ctx(cfg);
  const Deployment& d = cfg.deployment;

  // Stations of this run: fresh accounts, so the check sees this run only.
  const std::string prefix = "ld" + std::to_string(::time(nullptr) % 100000000) + "x";
  std::vector<StationResult> results(static_cast<std::size_t>(stations));
  std::vector<std::string> tokens(results.size()), mallCookies(results.size());
  std::vector<int> shops(results.size());
  SellerStore sellers(ctx);
  for (int i = 0; i < stations; ++i) {
    AccountSpec spec;
    spec.user = prefix + std::to_string(i);
    spec.password = "load" + std::to_string(i);
    spec.name = spec.user;
    if (!addAccount(ctx, spec, &error)) {
      std::fprintf(stderr, "station_load: cannot add %s: %s\n", spec.user.c_str(), error.c_str());
      return 1;
    }
    results[i].user = spec.user;
    const auto signInStart = Steady::now();
    tokens[i] = signIn(d, spec.user, spec.password);
    results[i].byKind["sign_in"].push_back(
        std::chrono::duration<double, std::milli>(Steady::now() - signInStart).count());
    // Its mall shop, signed in: the program polls it for new orders.
    shops[i] = sellers.putSeller(spec.user, spec.password);
    mallCookies[i] = shops[i] ? mallSession(d.mallBase, spec.user, spec.password) : "";
    HttpAccess http;
    RelayClient relay(http, d.relayBase, d.relayKey);
    relay.setStationToken(tokens[i]);
    if (mallCookies[i].find("seller_auth=") == std::string::npos) {
      std::fprintf(stderr, "station_load: cannot sign %s in at the mall\n", spec.user.c_str());
      return 1;
    }
    if (tokens[i].empty() || !relay.insert("lx_" + spec.user, spec.user + "_milk",
                                           "`staff`,`number`", "'counter','0'")) {
      std::fprintf(stderr, "station_load: cannot sign %s in\n", spec.user.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "station_load: %d stations ready, running %d s\n", stations, seconds);

  const auto start = Steady::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::thread drillThread;
  if (drillAt >= 0 && !drill.empty()) {
    drillThread = std::thread([&] {
      std::this_thread::sleep_until(start +
                                    std::chrono::milliseconds(static_cast<long>(drillAt * 1000)));
      std::fprintf(stderr, "station_load: drill at %.1f s: %s\n", drillAt, drill.c_str());
      const int rc = std::system(drill.c_str());
      std::fprintf(stderr, "station_load: drill ended (%d)\n", rc);
    });
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < stations; ++i) {
    workers.emplace_back([&, i] {
      StationResult& r = results[i];
      HttpAccess http;
      RelayClient relay(http, d.relayBase, d.relayKey);
      relay.setStationToken(tokens[i]);
      const std::string db = "lx_" + r.user, table = r.user + "_milk";
      httplib::Client mall(d.mallBase);
      const httplib::Headers cookie = {{"Cookie", mallCookies[i]}};
      long next = 1;
      for (int step = 0; Steady::now() < end; ++step) {
        const auto t0 = Steady::now();
        bool ok = true;
        const char* kind = "";
        switch (step % 5) {
          case 4: {
            // The mall's new-order poll, with the seller session of the
            // sign-in (any instance must know it).
            kind = "mall_poll";
            auto res = mall.Post("/seller_api/Order/neworder?shop=" + std::to_string(shops[i]),
                                 cookie, "", "application/x-www-form-urlencoded");
            ok = res && res->status == 200 && res->body.find("<html") == std::string::npos;
            if (!ok) {
              noteFailure("mall: " +
                          (res ? std::to_string(res->status) + " " + res->body.substr(0, 40)
                               : std::string("no answer")));
            }
            ++r.reads;
            if (!ok) ++r.failedReads;
            break;
          }
          case 3: {
            // The product cache's load, through the shared table's view.
            kind = "cache_read";
            const RelayRead read =
                relay.query("hrdb", "product", "`id`,`name`", "`milkname`='" + r.user + "'");
            ok = read.ok;
            if (!ok) noteFailure("read: " + read.error);
            ++r.reads;
            if (!ok) ++r.failedReads;
            break;
          }
          case 0: {
            kind = "orders_read";
            const RelayRead read = relay.query(db, table, "`id`,`number`", "`staff`='order'");
            ok = read.ok;
            if (!ok) noteFailure("read: " + read.error);
            ++r.reads;
            if (!ok) ++r.failedReads;
            break;
          }
          case 1: {
            kind = "order_insert";
            const long n = next++;
            const Outcome o = writeOutcome(relay.send(RelayCommand::insert(
                1, db, table, "`staff`,`number`", "'order','" + std::to_string(n) + "'")));
            ok = o == Outcome::Acknowledged;
            if (o == Outcome::Acknowledged) r.ackedOrders.insert(n);
            if (o == Outcome::Unknown) r.unknownOrders.insert(n);
            if (o == Outcome::Refused) ++r.refusedWrites;
            break;
          }
          case 2: {
            kind = "counter_add";
            const Outcome o = writeOutcome(relay.send(
                RelayCommand::update(1, db, table, "`number`=`number`+1", "`staff`='counter'")));
            ok = o == Outcome::Acknowledged;
            if (o == Outcome::Acknowledged) ++r.ackedIncrements;
            if (o == Outcome::Unknown) ++r.unknownIncrements;
            if (o == Outcome::Refused) ++r.refusedWrites;
            break;
          }
        }
        const auto t1 = Steady::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        r.latencyMs.push_back(ms);
        r.byKind[kind].push_back(ms);
        r.timeline.emplace_back(std::chrono::duration<double>(t1 - start).count(), ok);
        // A station that failed waits a moment, as the program's user would.
        if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
  }
  for (auto& w : workers) w.join();
  if (drillThread.joinable()) drillThread.join();
  const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();

  // The acknowledged-write check, on the administrator's connection.
  long lostOrders = 0, doubledOrders = 0, unknownApplied = 0, badCounters = 0;
  for (const StationResult& r : results) {
    auto conn = ctx.adminConnection("lx_" + r.user);
    std::vector<MysqlConnection::Row> rows;
    if (!conn->isOpen() ||
        !conn->run("SELECT `staff`,`number` FROM `" + r.user + "_milk`", &rows)) {
      std::fprintf(stderr, "station_load: cannot check %s: %s\n", r.user.c_str(),
                   conn->error().c_str());
      return 1;
    }
    std::map<long, int> seen;
    long counter = -1;
    for (const auto& row : rows) {
      const long n = std::atol(row[1].value_or("-1").c_str());
      if (row[0] == std::string("counter")) counter = n;
      if (row[0] == std::string("order")) ++seen[n];
    }
    for (long n : r.ackedOrders) {
      if (!seen.count(n)) ++lostOrders;
    }
    for (const auto& [n, times] : seen) {
      if (times > 1) ++doubledOrders;
      if (r.unknownOrders.count(n)) ++unknownApplied;
    }
    if (counter < r.ackedIncrements || counter > r.ackedIncrements + r.unknownIncrements) {
      ++badCounters;
    }
  }

  std::vector<double> all;
  long reads = 0, failedReads = 0, acked = 0, refused = 0, unknown = 0;
  for (const StationResult& r : results) {
    all.insert(all.end(), r.latencyMs.begin(), r.latencyMs.end());
    reads += r.reads;
    failedReads += r.failedReads;
    acked += static_cast<long>(r.ackedOrders.size()) + r.ackedIncrements;
    refused += r.refusedWrites;
    unknown += static_cast<long>(r.unknownOrders.size()) + r.unknownIncrements;
  }
  // The longest stretch in which no station finished a step successfully:
  // what the stations saw of a failover.
  std::vector<double> okTimes;
  for (const StationResult& r : results) {
    for (const auto& [t, ok] : r.timeline) {
      if (ok) okTimes.push_back(t);
    }
  }
  std::sort(okTimes.begin(), okTimes.end());
  double longestGap = 0;
  for (std::size_t i = 1; i < okTimes.size(); ++i) {
    longestGap = std::max(longestGap, okTimes[i] - okTimes[i - 1]);
  }
  std::map<std::string, std::vector<double>> kinds;
  for (const StationResult& r : results) {
    for (const auto& [kind, ms] : r.byKind)
      kinds[kind].insert(kinds[kind].end(), ms.begin(), ms.end());
  }
  for (const auto& [kind, ms] : kinds) {
    std::printf("  %-13s n=%zu p50_ms=%.1f p95_ms=%.1f p99_ms=%.1f max_ms=%.0f\n", kind.c_str(),
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 0.99),
                percentile(ms, 1.0));
  }
  for (const auto& [why, times] : gSeen) {
    std::fprintf(stderr, "station_load: %ld x %s\n", times, why.c_str());
  }
  std::printf(
      "stations=%d seconds=%.1f steps=%zu steps_per_s=%.0f p50_ms=%.1f p95_ms=%.1f p99_ms=%.1f "
      "max_ms=%.0f reads=%ld failed_reads=%ld writes_acked=%ld writes_refused=%ld "
      "writes_unknown=%ld unknown_applied=%ld longest_gap_s=%.2f lost_acked=%ld doubled=%ld "
      "bad_counters=%ld\n",
      stations, elapsed, all.size(), static_cast<double>(all.size()) / elapsed,
      percentile(all, 0.5), percentile(all, 0.95), percentile(all, 0.99), percentile(all, 1.0),
      reads, failedReads, acked, refused, unknown, unknownApplied, longestGap, lostOrders,
      doubledOrders, badCounters);
  return lostOrders == 0 && doubledOrders == 0 && badCounters == 0 ? 0 : 1;
}
