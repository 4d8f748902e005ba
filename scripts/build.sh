#!/usr/bin/env bash
# Installs what is missing and builds everything into build/.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
build_all
