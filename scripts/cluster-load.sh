#!/usr/bin/env bash
# The load run with its failure drills (README, "When one machine is not
# enough"): builds station_load (Release, build-bench/), then against a fresh
# cluster (scripts/cluster.sh) and against the single services
# (scripts/services.sh, named "load") runs 20, 50 and 100 stations, and at
# 50 stations kills a database node, a station-cloud instance and a node's
# health check in the middle of a run. The figures go to var/load/figures.txt.
# Not part of the test command.
#   bash scripts/cluster-load.sh [SECONDS_PER_RUN]
set -uo pipefail
source "$(dirname "$0")/common.sh"
SECONDS_PER_RUN="${1:-30}"
BENCH_DIR="$ROOT/build-bench"
cmake -S "$ROOT" -B "$BENCH_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMILK_BENCH=ON >/dev/null
cmake --build "$BENCH_DIR" -j "$JOBS" --target station-cloud station_load || exit 1
# The scripts start the station-cloud of this build.
export BUILD_DIR="$BENCH_DIR"
L="$BENCH_DIR/bench/station_load"
OUT="$VAR_DIR/load"
mkdir -p "$OUT"
: >"$OUT/figures.txt"
cd "$ROOT"

run() {
  local name="$1"
  shift
  echo "== $name" | tee -a "$OUT/figures.txt"
  "$L" --seconds "$SECONDS_PER_RUN" "$@" 2> >(grep -v "ready\|drill ended" >>"$OUT/figures.txt") |
    tee -a "$OUT/figures.txt"
}

bash scripts/cluster.sh stop >/dev/null 2>&1
rm -rf "$VAR_DIR"/cluster/node*
bash scripts/cluster.sh start >"$OUT/cluster.env" 2>"$OUT/cluster-start.err" || {
  cat "$OUT/cluster-start.err" >&2
  exit 1
}
trap 'bash scripts/cluster.sh stop; MS_SERVICES_NAME=load bash scripts/services.sh stop' EXIT
C="$VAR_DIR/cluster/deployment.ini"
for n in 20 50 100; do run "cluster $n" --deployment "$C" --stations "$n"; done
run "cluster 50, node 1 (the writer) SIGKILLed at 10 s" --deployment "$C" --stations 50 --at 10 \
  --run "bash scripts/cluster.sh kill-node 1"
/usr/bin/time -f "node 1 rejoined in %e s" bash scripts/cluster.sh start-node 1 2>&1 | tail -1 |
  tee -a "$OUT/figures.txt"
sleep 5
bash scripts/cluster.sh agree 2>&1 | tee -a "$OUT/figures.txt"
run "cluster 50, station-cloud 1 SIGKILLed at 10 s" --deployment "$C" --stations 50 --at 10 \
  --run "bash scripts/cluster.sh kill-cloud 1"
bash scripts/cluster.sh start-cloud 1
run "cluster 50, node 1's health check stopped at 10 s" --deployment "$C" --stations 50 --at 10 \
  --run "kill \$(cat '$VAR_DIR/cluster/health1.pid')"
bash scripts/cluster.sh start >/dev/null 2>&1
sleep 5
bash scripts/cluster.sh agree 2>&1 | tee -a "$OUT/figures.txt"
bash scripts/cluster.sh stop

export MS_SERVICES_NAME=load MS_DB_MAX_CONNECTIONS=1000
bash scripts/services.sh stop >/dev/null 2>&1
rm -rf "$VAR_DIR/mariadb-load" "$VAR_DIR/services-load"
eval "$(bash scripts/services.sh start 2>/dev/null)"
for n in 20 50 100; do run "single $n" --deployment "$MS_DEPLOYMENT" --stations "$n"; done
run "single 50, MariaDB SIGKILLed at 10 s, started again 5 s later" --deployment "$MS_DEPLOYMENT" \
  --stations 50 --at 10 --run "kill -KILL \$(cat '$VAR_DIR/mariadb-load/mysqld.pid'); sleep 5; \
bash scripts/mariadb.sh start load $MS_DB_PORT"
echo "figures in $OUT/figures.txt"
