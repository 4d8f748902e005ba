#!/usr/bin/env bash
# The services on more than one machine, stood in on this one: a MariaDB
# Galera cluster of three nodes, two station-cloud instances and HAProxy in
# front of both, everything on 127.0.0.1 and under var/cluster/.
#
#   cluster.sh start    prints "export ..." lines for eval, as services.sh does
#   cluster.sh stop
#   cluster.sh status   what HAProxy and each node say
#   cluster.sh kill-node N   SIGKILL node N (1..3): the failure drill
#   cluster.sh start-node N  starts node N again; it rejoins (IST or SST)
#   cluster.sh kill-cloud I / start-cloud I   the same for station-cloud I (1..2)
#   cluster.sh agree    whether the three nodes hold the same rows (checksums)
#
# MS_CLUSTER=1 makes scripts/test.sh and scripts/run.sh use it instead of
# scripts/services.sh.
#
# Ports (fixed, so HAProxy's configuration stays readable; all below 32768,
# out of the range the kernel hands out for outgoing connections, which
# would otherwise take them under load):
#   HAProxy: MariaDB 25306, station-cloud 25980 (main), 25960 (QR images),
#            25970 (staff site), 25443 (HTTPS downloads, passed through),
#            statistics 25999
#   nodes N=1..3: MariaDB 2530N, Galera 254N7, IST 254N8, SST 254N9,
#            health check 2531N (station-cloud db-health)
#   station-cloud instances I=1..2: 2598I, 2596I, 2597I, 2595I (HTTPS)
#
# Why these choices:
# - Writes go to one node at a time (nodes 2 and 3 are HAProxy "backup"
#   servers): the stations' counters are relative updates of the same rows,
#   which on several writers would fail Galera's certification (1213) and
#   have to be retried; on one writer they simply queue on row locks. The
#   other nodes hold a synchronous copy and take over when the writer fails.
# - HAProxy checks each node over HTTP at station-cloud's db-health port,
#   which answers 200 only while the node reports wsrep_ready=ON, Synced and
#   Primary. A TCP or mysql-check would pass a node that accepts connections
#   but refuses every statement (out of the primary component, or joining).
#   The check is one small C++ process per node, with no shell script run
#   per check (no xinetd, no external-check forking).
# - SST by rsync: in the Debian packages already, needs no backup user; the
#   donor is blocked while it copies (it drops out of HAProxy meanwhile,
#   which the health check sees as "Donor/Desynced").
set -euo pipefail
source "$(dirname "$0")/common.sh"

DIR="$VAR_DIR/cluster"
CLOUD_BIN="$BUILD_DIR/cloud/station-cloud"
GALERA=/usr/lib/galera/libgalera_smm.so
NODES=(1 2 3)
INSTANCES=(1 2)

# As root, the nodes run as "mysql" (made by the mariadb-server package):
# the rsync daemon of a state transfer started by root would drop to
# "nobody", which may not write the joiner's data folder.
user_args=()
node_owner=""
if [ "$(id -u)" -eq 0 ]; then
  if id mysql >/dev/null 2>&1; then node_owner=mysql; else node_owner=root; fi
  user_args=(--user="$node_owner")
fi

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
random_secret() { head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 32; }
node_dir() { echo "$DIR/node$1"; }
node_sock() { echo "$(node_dir "$1")/mysqld.sock"; }
node_port() { echo "2530$1"; }
node_running() {
  local pidf
  pidf="$(node_dir "$1")/mysqld.pid"
  [ -f "$pidf" ] && kill -0 "$(cat "$pidf")" 2>/dev/null
}
node_client() {
  local n="$1"
  shift
  mariadb --no-defaults --socket="$(node_sock "$n")" -u "$(id -un)" "$@"
}
wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local tries=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  "$@" >/dev/null 2>&1
}
node_synced() {
  [ "$(node_client "$1" -N -e "SHOW GLOBAL STATUS LIKE 'wsrep_local_state'" 2>/dev/null | awk '{print $2}')" = 4 ]
}

# One node. The first start of node 1 bootstraps the cluster
# (--wsrep-new-cluster); every other start joins the nodes listed in
# wsrep_cluster_address and copies their state (IST when the gap is still in
# the donor's cache, else a full SST by rsync).
start_node() {
  local n="$1" bootstrap="${2:-}"
  local d data
  d="$(node_dir "$n")"
  data="$d/data"
  mkdir -p "$d"
  if node_running "$n"; then return 0; fi
  if [ ! -d "$data/mysql" ]; then
    rm -rf "$data"
    mariadb-install-db --no-defaults "${user_args[@]}" --datadir="$data" \
      --auth-root-authentication-method=socket --skip-test-db >"$d/install.log" 2>&1
  fi
  if [ -n "$node_owner" ]; then chown -R "$node_owner" "$d"; fi
  local args=()
  if [ "$bootstrap" = bootstrap ]; then
    args+=(--wsrep-new-cluster)
    # This node is started first on purpose: it is the one stopped last, or
    # the cluster is being started over after every node went away.
    if [ -f "$data/grastate.dat" ]; then
      sed -i 's/^safe_to_bootstrap: 0/safe_to_bootstrap: 1/' "$data/grastate.dat"
    fi
  fi
  local members="gcomm://127.0.0.1:25417,127.0.0.1:25427,127.0.0.1:25437"
  mariadbd --no-defaults "${user_args[@]}" --datadir="$data" --bind-address=127.0.0.1 \
    --port="$(node_port "$n")" --socket="$(node_sock "$n")" --pid-file="$d/mysqld.pid" \
    --log-error="$d/error.log" --skip-name-resolve \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 \
    --max-connections="${MS_DB_MAX_CONNECTIONS:-1000}" \
    --ssl-ca="$DIR/tls-cert.pem" --ssl-cert="$DIR/tls-cert.pem" --ssl-key="$DIR/tls-key.pem" \
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    --wsrep-on=ON --wsrep-provider="$GALERA" --wsrep-cluster-name=milkstation \
    --wsrep-cluster-address="$members" --wsrep-node-name="node$n" \
    --wsrep-node-address="127.0.0.1:254${n}7" \
    --wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:254${n}7;ist.recv_addr=127.0.0.1:254${n}8;gcache.size=64M" \
    --wsrep-sst-method=rsync --wsrep-sst-receive-address="127.0.0.1:254${n}9" \
    "${args[@]}" >/dev/null 2>&1 &
  local pid=$!
  # A joiner answers on its socket only after its state transfer.
  for _ in $(seq 1 1200); do
    if node_synced "$n" || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! node_synced "$n"; then
    echo "node $n did not reach Synced; see $d/error.log" >&2
    return 1
  fi
}

stop_node() {
  local n="$1" d
  d="$(node_dir "$n")"
  if [ -S "$(node_sock "$n")" ]; then
    mariadb-admin --no-defaults --socket="$(node_sock "$n")" -u "$(id -un)" shutdown >/dev/null 2>&1 || true
  fi
  if [ -f "$d/mysqld.pid" ]; then
    local pid
    pid="$(cat "$d/mysqld.pid")"
    for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill "$pid" || true; fi
  fi
}

kill_node() {
  local n="$1" pidf
  pidf="$(node_dir "$n")/mysqld.pid"
  [ -f "$pidf" ] && kill -KILL "$(cat "$pidf")" 2>/dev/null || true
  rm -f "$pidf"
}

stop_pidfile() {
  local f="$1"
  [ -f "$f" ] || return 0
  local pid
  pid="$(cat "$f")"
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
}

start_cloud_process() {  # start_cloud_process NAME PIDFILE LOG PORT ARGS...
  local name="$1" pidf="$2" log="$3" port="$4"
  shift 4
  stop_pidfile "$pidf"
  "$CLOUD_BIN" "$@" >"$log" 2>&1 &
  echo $! >"$pidf"
  if ! wait_for 10 port_in_use "$port"; then
    echo "$name did not start; see $log" >&2
    return 1
  fi
}

write_haproxy_config() {
  local f="$DIR/haproxy.cfg"
  {
    cat <<CFG
# Made by scripts/cluster.sh; each start writes it again.
global
  maxconn 4096
  pidfile $DIR/haproxy.pid
  stats socket $DIR/haproxy.sock mode 600 level admin
  # HAProxy writes header names in small letters; the station program looks
  # for "Set-Cookie" and "Location" exactly as the real services write them
  # (spec), so the names station-cloud sends keep their letter case.
  h1-case-adjust set-cookie Set-Cookie
  h1-case-adjust location Location
  h1-case-adjust content-type Content-Type
  h1-case-adjust content-length Content-Length
  h1-case-adjust cache-control Cache-Control
  h1-case-adjust connection Connection
  h1-case-adjust keep-alive Keep-Alive
  h1-case-adjust x-content-type-options X-Content-Type-Options
  h1-case-adjust transfer-encoding Transfer-Encoding
  h1-case-adjust content-disposition Content-Disposition

defaults
  timeout connect 2s
  # Above the WeChat QR long poll (wx_poll_seconds) and the longest relay
  # statement; a client that goes quiet longer is cut.
  timeout client 90s
  timeout server 90s
  # A connect that failed sent nothing: it is tried again, on another
  # server (redispatch). Nothing that reached a server is sent twice.
  retries 2
  option redispatch 1

listen stats
  bind 127.0.0.1:25999
  mode http
  stats enable
  stats uri /

# MariaDB: one writer. Nodes 2 and 3 are backups: they take the
# connections only while node 1 fails its check, one at a time (no
# allbackups). A node marked down has its sessions cut, so no client keeps
# talking to it; when node 1 is back, the sessions on the backup are cut too
# (on-marked-up), so there is again exactly one writer.
listen mariadb
  bind 127.0.0.1:25306
  mode tcp
  option tcpka
  option httpchk GET /
  http-check expect status 200
  default-server inter 1s fall 2 rise 3 on-marked-down shutdown-sessions
CFG
    for n in "${NODES[@]}"; do
      local backup=""
      if [ "$n" != 1 ]; then backup=" backup"; fi
      echo "  server node$n 127.0.0.1:$(node_port "$n") check port 2531$n on-marked-up shutdown-backup-sessions$backup"
    done
    # The HTTPS download listener is passed through (the certificate is the
    # instances' own) and checked like the main listener.
    for listener in "main 25980 2598 http" "qr 25960 2596 http" "staff 25970 2597 http" \
      "tls 25443 2595 tcp"; do
      set -- $listener
      cat <<CFG

# station-cloud, $1 listener: both instances, round robin; an instance
# whose /health fails (it cannot reach the database) gets nothing.
listen cloud_$1
  bind 127.0.0.1:$2
  mode $4
CFG
      if [ "$4" = http ]; then echo "  option h1-case-adjust-bogus-client"; fi
      cat <<CFG
  balance roundrobin
  option httpchk GET /health
  http-check expect status 200
  default-server inter 1s fall 2 rise 2
CFG
      for i in "${INSTANCES[@]}"; do
        echo "  server cloud$i 127.0.0.1:$3$i check port 2598$i"
      done
    done
  } >"$f"
}

# The settings of one instance (or, with instance "public", the file the
# program and the tests read: every address is HAProxy's).
write_config() {
  local i="$1" f="$2"
  local port=25980 qr=25960 staff=25970 tls=25443
  if [ "$i" != public ]; then port="2598$i"; qr="2596$i"; staff="2597$i"; tls="2595$i"; fi
  local url="http://127.0.0.1:25980"
  (umask 077; cat >"$f" <<CONF
# Where the outside services live (HAProxy in front of the cluster) and the
# keys shared with them. Readable only by its owner: it holds secrets.
$(deployment_section "$url" 25970 25960 25306 "$DIR/tls-cert.pem" "$DIR/tls-cert.pem" 25443 \
  "$DIR/update-signing-key.pem")

# station-cloud's own settings. Every instance reaches the database through
# HAProxy and shares the folders below (on machines of their own they would
# be one network folder; files are written to a temporary name and renamed).
[cloud]
bind_address=127.0.0.1
port=$port
db_host=127.0.0.1
db_port=25306
db_admin_user=cloudadmin
db_admin_password_file=$DIR/admin-password
db_health_user=healthcheck
db_health_password_file=$DIR/health-password
relay_db_user=relay
relay_db_password=$(cat "$DIR/relay-password")
station_db_secret=$(cat "$DIR/station-db-secret")
admin_token=$(cat "$DIR/admin-token")
wx_poll_seconds=${MS_CLUSTER_WX_POLL_SECONDS:-2}
ini_version=2.1.1
ini_url=https://127.0.0.1:25443/download/milkstation
tls_port=$tls
tls_cert=$DIR/tls-cert.pem
tls_key=$DIR/tls-key.pem
download_dir=$DIR/shared/download
update_signing_key=$DIR/update-signing-key.pem
qr_port=$qr
staff_site_dir=$DIR/shared/staff-site
staff_site_port=$staff
mall_dir=$DIR/shared/mall
CONF
  )
}

start() {
  bash "$ROOT/scripts/install-deps.sh" galera-4 haproxy rsync >&2
  [ -x "$CLOUD_BIN" ] || { echo "build first: $CLOUD_BIN is missing" >&2; exit 1; }
  mkdir -p "$DIR/shared/download" "$DIR/shared/staff-site/uploads/lxdz" "$DIR/shared/mall"
  # One certificate for every node and instance, for 127.0.0.1.
  if [ ! -s "$DIR/tls-cert.pem" ] || [ ! -s "$DIR/tls-key.pem" ]; then
    (umask 077; openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$DIR/tls-key.pem" -out "$DIR/tls-cert.pem" -days 3650 -subj "/CN=127.0.0.1" \
      -addext "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1" \
      -addext "basicConstraints=critical,CA:TRUE" >/dev/null 2>&1)
  fi
  chmod 644 "$DIR/tls-cert.pem"  # the certificate is public; the key is not
  if [ -n "$node_owner" ]; then chown "$node_owner" "$DIR/tls-key.pem"; fi
  if [ ! -s "$DIR/update-signing-key.pem" ]; then
    (umask 077; openssl genpkey -algorithm ed25519 -out "$DIR/update-signing-key.pem" >&2)
  fi
  for s in admin-password health-password relay-password station-db-secret admin-token; do
    [ -s "$DIR/$s" ] || (umask 077; random_secret >"$DIR/$s")
  done

  # Node 1 bootstraps unless another node is already up (a partial restart);
  # the others join it.
  local any=0
  for n in "${NODES[@]}"; do if node_running "$n"; then any=1; fi; done
  if [ "$any" = 0 ]; then
    echo "bootstrapping the cluster at node 1" >&2
    start_node 1 bootstrap
  fi
  for n in "${NODES[@]}"; do start_node "$n"; done
  # Users are replicated: made once, on any node.
  local pw hpw
  pw="$(cat "$DIR/admin-password")"
  hpw="$(cat "$DIR/health-password")"
  node_client 1 -e "CREATE USER IF NOT EXISTS 'cloudadmin'@'127.0.0.1' IDENTIFIED BY '$pw';
                    ALTER USER 'cloudadmin'@'127.0.0.1' IDENTIFIED BY '$pw';
                    GRANT ALL PRIVILEGES ON *.* TO 'cloudadmin'@'127.0.0.1' WITH GRANT OPTION;
                    CREATE USER IF NOT EXISTS 'healthcheck'@'127.0.0.1' IDENTIFIED BY '$hpw';
                    ALTER USER 'healthcheck'@'127.0.0.1' IDENTIFIED BY '$hpw';"

  write_config public "$DIR/deployment.ini"
  for i in "${INSTANCES[@]}"; do write_config "$i" "$DIR/cloud$i.ini"; done
  for n in "${NODES[@]}"; do
    start_cloud_process "health check of node $n" "$DIR/health$n.pid" "$DIR/health$n.log" \
      "2531$n" db-health --config "$DIR/deployment.ini" --db-port "$(node_port "$n")" --port "2531$n"
  done

  stop_pidfile "$DIR/haproxy.pid"
  write_haproxy_config
  haproxy -c -q -f "$DIR/haproxy.cfg" >&2
  haproxy -D -f "$DIR/haproxy.cfg" >&2
  # The schema is made once, through HAProxy (on the writer).
  wait_for 15 "$CLOUD_BIN" init-schema --config "$DIR/deployment.ini" ||
    "$CLOUD_BIN" init-schema --config "$DIR/deployment.ini" >&2
  if [ "${1:-}" = "--demo" ]; then
    mkdir -p "$2"
    cp "$DIR/deployment.ini" "$2/deployment.ini"
    "$CLOUD_BIN" seed-demo --config "$DIR/deployment.ini" >&2
  fi
  for i in "${INSTANCES[@]}"; do
    start_cloud_process "station-cloud $i" "$DIR/cloud$i.pid" "$DIR/cloud$i.log" "2598$i" \
      serve --config "$DIR/cloud$i.ini"
  done
  # Until HAProxy has seen the instances healthy.
  wait_for 15 curl -fsS http://127.0.0.1:25980/health || {
    echo "HAProxy does not reach station-cloud; see $DIR/cloud*.log" >&2
    exit 1
  }

  echo "export MS_DEPLOYMENT='$DIR/deployment.ini'"
  echo "export MS_CLOUD_URL='http://127.0.0.1:25980'"
  echo "export MS_DB_PORT='25306'"
  echo "export MS_ADMIN_TOKEN='$(cat "$DIR/admin-token")'"
  echo "export MS_DOWNLOAD_DIR='$DIR/shared/download'"
}

stop() {
  stop_pidfile "$DIR/haproxy.pid"
  for i in "${INSTANCES[@]}"; do stop_pidfile "$DIR/cloud$i.pid"; done
  for n in "${NODES[@]}"; do stop_pidfile "$DIR/health$n.pid"; done
  # Node 1 last: it then holds the newest state and is safe to bootstrap
  # the next start from.
  for n in 3 2 1; do stop_node "$n"; done
}

status() {
  for n in "${NODES[@]}"; do
    if node_running "$n"; then
      echo "node $n: $(curl -s "http://127.0.0.1:2531$n/" || echo 'no health answer')"
    else
      echo "node $n: not running"
    fi
  done
  for i in "${INSTANCES[@]}"; do
    echo "station-cloud $i: $(curl -s "http://127.0.0.1:2598$i/health" || echo 'not answering')"
  done
  if [ -f "$DIR/haproxy.pid" ] && kill -0 "$(cat "$DIR/haproxy.pid")" 2>/dev/null; then
    echo "HAProxy (proxy/server: status):"
    curl -s "http://127.0.0.1:25999/;csv" |
      awk -F, 'NR>1 && $2!="FRONTEND" && $2!="BACKEND" {print "  " $1 "/" $2 ": " $18}'
  else
    echo "HAProxy: not running"
  fi
}

# Whether the three nodes hold the same data: row count and CHECKSUM TABLE
# of every table of the service's databases, on each node, compared.
agree() {
  local tables out="$DIR/agree"
  mkdir -p "$out"
  tables="$(node_client 1 -N -e "SELECT CONCAT('\`',TABLE_SCHEMA,'\`.\`',TABLE_NAME,'\`') FROM
    information_schema.TABLES WHERE TABLE_TYPE='BASE TABLE' AND TABLE_SCHEMA NOT IN
    ('mysql','information_schema','performance_schema','sys') ORDER BY 1" | paste -sd, -)"
  [ -n "$tables" ] || { echo "no tables" >&2; return 1; }
  for n in "${NODES[@]}"; do
    node_client "$n" -N -e "CHECKSUM TABLE $tables EXTENDED" >"$out/node$n.txt"
  done
  local count
  count="$(wc -l <"$out/node1.txt")"
  if cmp -s "$out/node1.txt" "$out/node2.txt" && cmp -s "$out/node1.txt" "$out/node3.txt"; then
    echo "the three nodes agree: $count tables, same checksums"
  else
    echo "the nodes differ:"
    diff "$out/node1.txt" "$out/node2.txt" | head -20
    diff "$out/node1.txt" "$out/node3.txt" | head -20
    return 1
  fi
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) stop ;;
  status) status ;;
  kill-node) kill_node "${2:?node}" ;;
  start-node) start_node "${2:?node}" ;;
  kill-cloud) kill -KILL "$(cat "$DIR/cloud${2:?instance}.pid")" ;;
  start-cloud)
    start_cloud_process "station-cloud $2" "$DIR/cloud$2.pid" "$DIR/cloud$2.log" "2598$2" \
      serve --config "$DIR/cloud$2.ini" ;;
  agree) agree ;;
  *) echo "usage: cluster.sh start [--demo DIR] | stop | status | kill-node N | start-node N | kill-cloud I | start-cloud I | agree" >&2; exit 2 ;;
esac
