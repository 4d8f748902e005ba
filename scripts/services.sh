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
  # A station-cloud left from an earlier start of the same services goes
  # first, so its ports are free again.
  stop_cloud
  local base_db base_cloud base_tls base_qr base_staff
  if [ "$NAME" = "demo" ]; then base_db=13306; base_cloud=18980; base_tls=18443; base_qr=18960; base_staff=18970; else base_db=23306; base_cloud=28980; base_tls=28443; base_qr=28960; base_staff=28970; fi

  local db_port cloud_port
  db_port="$(free_port "$base_db")"
  bash "$ROOT/scripts/mariadb.sh" start "$NAME" "$db_port" >&2
  db_port="$(cat "$VAR_DIR/mariadb-$NAME/port")"
  cloud_port="$(free_port "$base_cloud")"
  local tls_port
  tls_port="$(free_port "$base_tls")"
  # The QR-image service listens on its own port (see cloud/qr_image_service.cpp).
  local qr_port
  qr_port="$(free_port "$base_qr")"
  # So does the staff site: its picture upload has the mall's path.
  local staff_port
  staff_port="$(free_port "$base_staff")"

  local config="$DIR/deployment.ini"
  if [ -n "$station" ]; then mkdir -p "$station"; config="$station/deployment.ini"; fi
  [ -s "$DIR/relay-password" ] || (umask 077; random_secret > "$DIR/relay-password")
  [ -s "$DIR/admin-token" ] || (umask 077; random_secret > "$DIR/admin-token")
  # The HTTPS listener (download service) gets a self-signed certificate for
  # 127.0.0.1, made once per services folder; the station trusts it through
  # extra_ca_file, so certificate checks stay on.
  if [ ! -s "$DIR/tls-cert.pem" ] || [ ! -s "$DIR/tls-key.pem" ]; then
    (umask 077; openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$DIR/tls-key.pem" -out "$DIR/tls-cert.pem" -days 3650 -subj "/CN=127.0.0.1" \
      -addext "subjectAltName=IP:127.0.0.1" -addext "basicConstraints=critical,CA:TRUE" >&2)
  fi
  # The vendor's Ed25519 key pair for update packages, made once per services
  # folder: station-cloud signs with the private key, stations hold the
  # public key (base64 of its 32 raw bytes) and install only what verifies.
  if [ ! -s "$DIR/update-signing-key.pem" ]; then
    (umask 077; openssl genpkey -algorithm ed25519 -out "$DIR/update-signing-key.pem" >&2)
  fi
  mkdir -p "$DIR/download" "$DIR/staff-site/uploads/lxdz" "$DIR/mall"
  local url="http://127.0.0.1:$cloud_port"
  (umask 077; cat > "$config" <<CONF
# Where the outside services live and the keys shared with them.
# Readable only by its owner: it holds secrets.
$(deployment_section "$url" "$staff_port" "$qr_port" "$db_port" "$VAR_DIR/mariadb-$NAME/tls-cert.pem" \
  "$DIR/tls-cert.pem" "$tls_port" "$DIR/update-signing-key.pem")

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
# Longest wait of the WeChat QR status long poll; short for test runs.
wx_poll_seconds=$([ "$NAME" = demo ] && echo 20 || echo 2)
ini_version=2.1.1
ini_url=https://127.0.0.1:$tls_port/download/milkstation
tls_port=$tls_port
tls_cert=$DIR/tls-cert.pem
tls_key=$DIR/tls-key.pem
download_dir=$DIR/download
update_signing_key=$DIR/update-signing-key.pem
qr_port=$qr_port
staff_site_dir=$DIR/staff-site
staff_site_port=$staff_port
mall_dir=$DIR/mall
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
  for _ in $(seq 1 50); do
    if port_in_use "$tls_port"; then break; fi
    sleep 0.1
  done
  port_in_use "$tls_port" || { echo "station-cloud's HTTPS listener did not start; see $DIR/cloud.log" >&2; exit 1; }
  for _ in $(seq 1 50); do
    if port_in_use "$qr_port"; then break; fi
    sleep 0.1
  done
  port_in_use "$qr_port" || { echo "station-cloud's QR-image listener did not start; see $DIR/cloud.log" >&2; exit 1; }
  for _ in $(seq 1 50); do
    if port_in_use "$staff_port"; then break; fi
    sleep 0.1
  done
  port_in_use "$staff_port" || { echo "station-cloud's staff-site listener did not start; see $DIR/cloud.log" >&2; exit 1; }

  echo "export MS_DEPLOYMENT='$config'"
  echo "export MS_CLOUD_URL='$url'"
  echo "export MS_DB_PORT='$db_port'"
  echo "export MS_ADMIN_TOKEN='$(cat "$DIR/admin-token")'"
  echo "export MS_DOWNLOAD_DIR='$DIR/download'"
}

stop_cloud() {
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
}

stop() {
  stop_cloud
  bash "$ROOT/scripts/mariadb.sh" stop "$NAME"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) stop ;;
  *) echo "usage: services.sh start [--demo DIR] | stop" >&2; exit 2 ;;
esac
