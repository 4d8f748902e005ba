// Health checks for a proxy in front of several instances and several
// database nodes (scripts/cluster.sh).
//
//   GET /health   (main listener) 200 "ok" when this instance reaches the
//                 database through its pool and the database answers; 503
//                 with the reason otherwise. A proxy sends requests only to
//                 instances that answer 200.
//
// station-cloud db-health serves one MariaDB Galera node's readiness on a
// port of its own, for the proxy's check of that node: 200 only while the
// node says wsrep_ready=ON and its local state is Synced (4). A node that
// accepts connections but has left the primary component, or is still
// joining, or is a blocked donor, answers 503: a plain TCP or MySQL
// handshake check would call it healthy and send it writes it refuses.
#include <httplib.h>

#include <string>
#include <vector>

#include "cloud_context.h"
#include "data/mysql_connection.h"
#include "replies.h"
#include "services.h"

void registerHealthService(httplib::Server& server, CloudContext& ctx) {
  server.Get("/health", [&ctx](const httplib::Request&, httplib::Response& res) {
    auto conn = ctx.connection(CloudContext::DbUser::Admin, "wz");
    std::vector<MysqlConnection::Row> rows;
    if (!conn || !conn.runRetrying("SELECT 1", &rows, nullptr, true)) {
      answer(res, "database: " + (conn ? conn->error() : std::string("no connection")) + "\n", 503,
             kPlainType);
      return;
    }
    answer(res, "ok\n", 200, kPlainType);
  });
}

std::string galeraNodeHealth(const MysqlParams& node, bool* healthy) {
  *healthy = false;
  MysqlConnection conn;
  if (!conn.connect(node)) return "cannot connect: " + conn.error();
  std::vector<MysqlConnection::Row> rows;
  if (!conn.run("SHOW GLOBAL STATUS WHERE `Variable_name` IN ('wsrep_ready',"
                "'wsrep_local_state','wsrep_local_state_comment','wsrep_cluster_status')",
                &rows)) {
    return "cannot read the status: " + conn.error();
  }
  std::string ready, state, comment, cluster;
  for (const auto& r : rows) {
    if (r.size() < 2 || !r[0] || !r[1]) continue;
    if (*r[0] == "wsrep_ready") ready = *r[1];
    if (*r[0] == "wsrep_local_state") state = *r[1];
    if (*r[0] == "wsrep_local_state_comment") comment = *r[1];
    if (*r[0] == "wsrep_cluster_status") cluster = *r[1];
  }
  const std::string said = "wsrep_ready=" + ready + " wsrep_local_state=" + state + " (" + comment +
                           ") wsrep_cluster_status=" + cluster;
  *healthy = ready == "ON" && state == "4" && cluster == "Primary";
  return said;
}
