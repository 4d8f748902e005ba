# Shared by the scripts: where things are, and the build.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
VAR_DIR="${VAR_DIR:-$ROOT/var}"
JOBS="${JOBS:-$(nproc)}"
# ccache keys on paths relative to the checkout, so a fresh clone in another
# folder (CI) reuses what an earlier build compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR=1

build_all() {
  # shellcheck disable=SC2086
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    ${CMAKE_EXTRA_ARGS:-} >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# A private runtime folder for Qt, so nothing depends on the desktop session.
prepare_runtime_dir() {
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$VAR_DIR/xdg-runtime}"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# The "[deployment]" section of a settings file (what the program reads):
#   deployment_section URL STAFF_PORT QR_PORT DB_PORT DB_CA_FILE EXTRA_CA_FILE UPDATE_PORT SIGNING_KEY
# URL is station-cloud's main address; the others are ports on 127.0.0.1 and
# files; SIGNING_KEY is the vendor's Ed25519 private key (its public half goes in).
deployment_section() {
  local url="$1" staff_port="$2" qr_port="$3" db_port="$4" db_ca="$5" extra_ca="$6"
  local update_port="$7" signing_key="$8" update_public_key
  update_public_key="$(openssl pkey -in "$signing_key" -pubout -outform DER | tail -c 32 | base64 -w0)"
  cat <<CONF
[deployment]
account_base=$url
relay_base=$url
relay_key=#201909010835#
app_id=10000
sign_secret=5f1c0a9e3b7d4e2a8c6b1d0f9e8a7c6b
mall_base=$url
staff_site_base=http://127.0.0.1:$staff_port
qr_image_base=http://127.0.0.1:$qr_port
area_base=$url
ip_lookup_base=$url/ip
wx_open_base=$url
wx_app_id=wx5d3c2b1a09876543
maker_site=$url/
db_host=127.0.0.1
db_port=$db_port
db_ssl_ca=$db_ca
initial_staff_password=860297
sign_period=100
extra_ca_file=$extra_ca
update_host=127.0.0.1:$update_port
update_public_key=$update_public_key
new_order_poll_seconds=${MS_NEW_ORDER_POLL_SECONDS:-60}
CONF
}
