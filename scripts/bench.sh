#!/usr/bin/env bash
# Builds and runs the benchmarks against their own local services.
#   bash scripts/bench.sh [NAME_bench ...]   (default: all)
set -euo pipefail
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build-bench}"
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
BUILD_TYPE=Release CMAKE_EXTRA_ARGS="-DMILK_BENCH=ON" build_all
prepare_runtime_dir
export QT_QPA_PLATFORM=offscreen
export MS_SERVICES_NAME=bench
trap 'bash "$ROOT/scripts/services.sh" stop || true' EXIT
eval "$(bash "$ROOT/scripts/services.sh" start)"

cd "$BUILD_DIR/bench"
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  for f in *_bench; do [ -x "$f" ] && benches+=("$f"); done
fi
for b in "${benches[@]}"; do
  echo "== $b"
  "./$b"
done
