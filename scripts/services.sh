#!/usr/bin/env bash
# Starts and stops the local stand-ins of the outside services: a private
# MariaDB server and station-cloud in front of it, both on 127.0.0.1.
#
#   services.sh start [--demo STATION_FOLDER]   prints "export ..." lines for eval
#   services.sh stop
#
# MS_SERVICES_NAME (default "demo") keeps the test run's services, data and
# ports apart from the demo's. With --demo, the settings file shared by the
# program and station-cloud is the station folder's "deployment.ini", and the
# demo station is seeded once.
set -euo pipefail
source "$(dirname "$0")/common.sh"

NAME="${MS_SERVICES_NAME:-demo}"
DIR="$VAR_DIR/services-$NAME"
CLOUD_BIN="$BUILD_DIR/cloud/station-cloud"
mkdir -p "$DIR"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local p="$1"
  while port_in_use "$p"; do p=$((p + 1)); done
  echo "$p"
}
random_secret() { head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 32; }

start() {
  local station=""
  if [ "${1:-}" = "--demo" ]; then station="${2:?station folder}"; fi
  local base_db base_cloud
  if [ "$NAME" = "demo" ]; then base_db=13306; base_cloud=18980; else base_db=23306; base_cloud=28980; fi

  local db_port cloud_port
  db_port="$(free_port "$base_db")"
  bash "$ROOT/scripts/mariadb.sh" start "$NAME" "$db_port" >&2
  cloud_port="$(free_port "$base_cloud")"

  local config="$DIR/deployment.ini"
  if [ -n "$station" ]; then mkdir -p "$station"; config="$station/deployment.ini"; fi
  [ -s "$DIR/relay-password" ] || (umask 077; random_secret > "$DIR/relay-password")
  [ -s "$DIR/admin-token" ] || (umask 077; random_secret > "$DIR/admin-token")
  local url="http://127.0.0.1:$cloud_port"
  (umask 077; cat > "$config" <<CONF
# Where the outside services live and the keys shared with them.
# Readable only by its owner: it holds secrets.
[deployment]
account_base=$url
relay_base=$url
relay_key=#201909010835#
app_id=10000
sign_secret=5f1c0a9e3b7d4e2a8c6b1d0f9e8a7c6b
mall_base=$url
staff_site_base=$url
qr_image_base=$url
area_base=$url
ip_lookup_base=$url
wx_open_base=$url
wx_app_id=wx5d3c2b1a09876543
maker_site=$url/
db_host=127.0.0.1
db_port=$db_port
initial_staff_password=860297
sign_period=100

# station-cloud's own settings.
[cloud]
bind_address=127.0.0.1
port=$cloud_port
db_host=127.0.0.1
db_port=$db_port
db_admin_user=cloudadmin
db_admin_password_file=$VAR_DIR/mariadb-$NAME/admin-password
relay_db_user=relay
relay_db_password=$(cat "$DIR/relay-password")
admin_token=$(cat "$DIR/admin-token")
ini_version=2.1.1
ini_url=$url/download/milkstation.tar.gz
CONF
  )

  "$CLOUD_BIN" init-schema --config "$config" >&2
  if [ -n "$station" ]; then "$CLOUD_BIN" seed-demo --config "$config" >&2; fi

  "$CLOUD_BIN" serve --config "$config" >"$DIR/cloud.log" 2>&1 &
  echo $! > "$DIR/cloud.pid"
  for _ in $(seq 1 100); do
    if port_in_use "$cloud_port"; then break; fi
    sleep 0.1
  done
  port_in_use "$cloud_port" || { echo "station-cloud did not start; see $DIR/cloud.log" >&2; exit 1; }

  echo "export MS_DEPLOYMENT='$config'"
  echo "export MS_CLOUD_URL='$url'"
  echo "export MS_DB_PORT='$db_port'"
  echo "export MS_ADMIN_TOKEN='$(cat "$DIR/admin-token")'"
}

stop() {
  if [ -f "$DIR/cloud.pid" ]; then
    local pid
    pid="$(cat "$DIR/cloud.pid")"
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$DIR/cloud.pid"
  fi
  bash "$ROOT/scripts/mariadb.sh" stop "$NAME"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) stop ;;
  *) echo "usage: services.sh start [--demo DIR] | stop" >&2; exit 2 ;;
esac
