#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts the private
# services the tests talk to, runs every test through CTest and stops the
# services again, also when a test fails.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
build_all
prepare_runtime_dir

export QT_QPA_PLATFORM=offscreen
export MS_TEST_TMP="$VAR_DIR/test-tmp"
rm -rf "$MS_TEST_TMP"
mkdir -p "$MS_TEST_TMP"

# The quick tests (-L unit) need no services.
needs_services=1
if [[ " $* " == *" -L unit "* ]]; then needs_services=0; fi

if [ "$needs_services" = 1 ] && [ "${MS_CLUSTER:-0}" = 1 ]; then
  # The same tests against three Galera nodes and two station-cloud
  # instances behind HAProxy (scripts/cluster.sh), from an empty database.
  bash "$ROOT/scripts/cluster.sh" stop >/dev/null 2>&1 || true
  rm -rf "$VAR_DIR/cluster"
  trap 'bash "$ROOT/scripts/cluster.sh" stop || true' EXIT
  eval "$(bash "$ROOT/scripts/cluster.sh" start)"
elif [ "$needs_services" = 1 ] && [ -x "$ROOT/scripts/services.sh" ]; then
  # Services of the test run: their own ports and data, never the demo's.
  export MS_SERVICES_NAME=test
  # Every run starts from an empty database.
  bash "$ROOT/scripts/services.sh" stop >/dev/null 2>&1 || true
  rm -rf "$VAR_DIR/mariadb-test" "$VAR_DIR/services-test"
  trap 'bash "$ROOT/scripts/services.sh" stop || true' EXIT
  eval "$(bash "$ROOT/scripts/services.sh" start)"
fi

cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" --timeout 300 "$@"
