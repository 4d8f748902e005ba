#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts the local
# services with the demo station and opens the program.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
build_all
prepare_runtime_dir

HOME_DIR="${STATION_HOME:-$VAR_DIR/demo-station}"
mkdir -p "$HOME_DIR"

if [ "${MS_CLUSTER:-0}" = 1 ]; then
  # The demo on the cluster of scripts/cluster.sh (kept running afterwards
  # only while the program runs, like the single services).
  trap 'bash "$ROOT/scripts/cluster.sh" stop || true' EXIT
  eval "$(bash "$ROOT/scripts/cluster.sh" start --demo "$HOME_DIR")"
elif [ -x "$ROOT/scripts/services.sh" ]; then
  export MS_SERVICES_NAME=demo
  trap 'bash "$ROOT/scripts/services.sh" stop || true' EXIT
  eval "$(bash "$ROOT/scripts/services.sh" start --demo "$HOME_DIR")"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under a virtual X server (xvfb-run)." >&2
  xvfb-run -a "$BUILD_DIR/src/milkstation" --home "$HOME_DIR" "$@"
else
  "$BUILD_DIR/src/milkstation" --home "$HOME_DIR" "$@"
fi
