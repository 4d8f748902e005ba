#!/usr/bin/env bash
# A private MariaDB server for the tests and the demo: its own data folder
# under var/, its own socket and port, bound to 127.0.0.1, never reading the
# system's /etc/mysql.
#
#   mariadb.sh start NAME PORT   initialise on first use, start, wait until it answers;
#                                a server already running keeps its port (see $DB_DIR/port)
#   mariadb.sh stop NAME         shut down cleanly
#   mariadb.sh sql NAME          a client on the socket as the administrator
#
# The server speaks TLS with a self-signed certificate for 127.0.0.1, made
# once in $DB_DIR (tls-cert.pem, which clients name as their CA).
#
# On the first start it creates the administrator "cloudadmin"@127.0.0.1 with
# the password in $DB_DIR/admin-password (0600), which station-cloud uses.
set -euo pipefail
source "$(dirname "$0")/common.sh"

cmd="${1:?start|stop|sql}"
name="${2:?name}"
DB_DIR="$VAR_DIR/mariadb-$name"
DATA="$DB_DIR/data"
SOCK="$DB_DIR/mysqld.sock"
PIDF="$DB_DIR/mysqld.pid"
LOG="$DB_DIR/error.log"

user_args=()
if [ "$(id -u)" -eq 0 ]; then user_args=(--user=root); fi

client() {
  mariadb --no-defaults --socket="$SOCK" -u "$(id -un)" "$@"
}

case "$cmd" in
  start)
    port="${3:?port}"
    mkdir -p "$DB_DIR"
    if [ ! -d "$DATA/mysql" ]; then
      rm -rf "$DATA"
      mariadb-install-db --no-defaults "${user_args[@]}" --datadir="$DATA" \
        --auth-root-authentication-method=socket --skip-test-db >"$DB_DIR/install.log" 2>&1
    fi
    if [ ! -s "$DB_DIR/tls-cert.pem" ] || [ ! -s "$DB_DIR/tls-key.pem" ]; then
      (umask 077; openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$DB_DIR/tls-key.pem" -out "$DB_DIR/tls-cert.pem" -days 3650 -subj "/CN=127.0.0.1" \
        -addext "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1" \
        -addext "basicConstraints=critical,CA:TRUE" >/dev/null 2>&1)
    fi
    if [ -f "$PIDF" ] && kill -0 "$(cat "$PIDF")" 2>/dev/null; then
      echo "mariadb-$name already running on port $(cat "$DB_DIR/port")" >&2
    else
      echo "$port" > "$DB_DIR/port"
      mariadbd --no-defaults "${user_args[@]}" --datadir="$DATA" --bind-address=127.0.0.1 \
        --port="$port" --socket="$SOCK" --pid-file="$PIDF" --log-error="$LOG" \
        --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 \
        --max-connections="${MS_DB_MAX_CONNECTIONS:-151}" \
        --ssl-ca="$DB_DIR/tls-cert.pem" --ssl-cert="$DB_DIR/tls-cert.pem" --ssl-key="$DB_DIR/tls-key.pem" \
        >/dev/null 2>&1 &
      for _ in $(seq 1 200); do
        if mariadb-admin --no-defaults --socket="$SOCK" -u "$(id -un)" ping >/dev/null 2>&1; then break; fi
        sleep 0.1
      done
      mariadb-admin --no-defaults --socket="$SOCK" -u "$(id -un)" ping >/dev/null
    fi
    if [ ! -s "$DB_DIR/admin-password" ]; then
      (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$DB_DIR/admin-password")
      pw="$(cat "$DB_DIR/admin-password")"
      client -e "CREATE USER IF NOT EXISTS 'cloudadmin'@'127.0.0.1' IDENTIFIED BY '$pw';
                 ALTER USER 'cloudadmin'@'127.0.0.1' IDENTIFIED BY '$pw';
                 GRANT ALL PRIVILEGES ON *.* TO 'cloudadmin'@'127.0.0.1' WITH GRANT OPTION;
                 FLUSH PRIVILEGES;"
    fi
    ;;
  stop)
    if [ -S "$SOCK" ]; then
      mariadb-admin --no-defaults --socket="$SOCK" -u "$(id -un)" shutdown >/dev/null 2>&1 || true
    fi
    if [ -f "$PIDF" ]; then
      pid="$(cat "$PIDF")"
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      if kill -0 "$pid" 2>/dev/null; then kill "$pid" || true; fi
    fi
    ;;
  sql)
    shift 2
    client "$@"
    ;;
  *)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac
