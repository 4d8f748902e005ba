#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs them one after the
# other, each for the given seconds on one core.
#   bash scripts/fuzz.sh [relay|json_reader|http_headers|ini|record_file|all] [seconds]
# Defaults: all targets, 180 seconds each. The corpus each run grows is kept in
# build-fuzz/corpus/<target>/ (starting from fuzz/seeds/<target>/), and every
# input that made a target fail is saved in build-fuzz/findings/<target>/.
# The last lines are one summary line per target: executions, seconds,
# findings.
set -euo pipefail
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build-fuzz}"
source "$(dirname "$0")/common.sh"

TARGETS=(relay json_reader http_headers ini record_file)
which="${1:-all}"
seconds="${2:-180}"
if [ "$which" != all ]; then
  case " ${TARGETS[*]} " in
    *" $which "*) TARGETS=("$which") ;;
    *) echo "unknown target: $which (one of: ${TARGETS[*]}, all)" >&2; exit 2 ;;
  esac
fi
case "$seconds" in
  ''|*[!0-9]*) echo "seconds must be a whole number: $seconds" >&2; exit 2 ;;
esac

bash "$ROOT/scripts/install-deps.sh"
# libFuzzer and the sanitizer runtimes come with clang's runtime library.
bash "$ROOT/scripts/install-deps.sh" clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMILK_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_record_seeds \
  $(printf 'fuzz_%s ' "${TARGETS[@]}")

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
summary=()
status=0
for t in "${TARGETS[@]}"; do
  corpus="$BUILD_DIR/corpus/$t"
  findings="$BUILD_DIR/findings/$t"
  mkdir -p "$corpus" "$findings"
  if [ -d "$ROOT/fuzz/seeds/$t" ]; then cp -n "$ROOT/fuzz/seeds/$t"/* "$corpus"/ 2>/dev/null || true; fi
  if [ "$t" = record_file ]; then "$BUILD_DIR/fuzz/fuzz_record_seeds" "$corpus" >/dev/null; fi
  dict=()
  if [ -f "$ROOT/fuzz/dicts/$t.dict" ]; then dict=(-dict="$ROOT/fuzz/dicts/$t.dict"); fi
  before=$(find "$findings" -type f | wc -l)
  log="$BUILD_DIR/fuzz-$t.log"
  echo "== $t: $seconds s (log: $log)"
  start=$(date +%s)
  rc=0
  "$BUILD_DIR/fuzz/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" >"$log" 2>&1 || rc=$?
  took=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ -z "$runs" ]; then
    # A run that stopped at a finding prints no final statistics.
    runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  fi
  found=$(( $(find "$findings" -type f | wc -l) - before ))
  if [ "$rc" -ne 0 ]; then
    status=1
    grep -m1 -E 'ERROR: |property failed|runtime error' "$log" || true
  fi
  summary+=("$(printf '%-13s executions %10s  seconds %5s  findings %s' "$t" "${runs:-0}" "$took" "$found")")
done
echo
printf '%s\n' "${summary[@]}"
exit "$status"
