#!/usr/bin/env bash
# Stands in for a phone scanning the WeChat QR code of the demo station's
# sign-in window: confirms the scan for the demo account's WeChat open id, so
# the window signs in by QR code. Run it while the demo (scripts/run.sh) shows
# the sign-in window.
#
#   demo-scan.sh [STATE]    STATE: the QR code to confirm (default: the one shown last)
#
# DEMO_OPENID overrides the open id (an unlinked one shows the service's
# refusal instead); STATION_HOME the demo station folder, as for run.sh.
set -euo pipefail
source "$(dirname "$0")/common.sh"

HOME_DIR="${STATION_HOME:-$VAR_DIR/demo-station}"
CONFIG="$HOME_DIR/deployment.ini"
TOKEN_FILE="$VAR_DIR/services-demo/admin-token"
OPENID="${DEMO_OPENID:-oDEMO0000000000000000000001}"
STATE="${1:-}"

[ -r "$CONFIG" ] || { echo "no demo station settings at $CONFIG: start the demo with scripts/run.sh" >&2; exit 1; }
[ -r "$TOKEN_FILE" ] || { echo "no admin token at $TOKEN_FILE: start the demo with scripts/run.sh" >&2; exit 1; }

# The platform's address from the [deployment] section of the settings file.
base="$(awk -F= '
  /^\[/ { section = $0; next }
  section == "[deployment]" && $1 == "wx_open_base" { sub(/^[^=]*=/, ""); print; exit }
' "$CONFIG")"
[ -n "$base" ] || { echo "wx_open_base is missing from $CONFIG" >&2; exit 1; }

args=(--data-urlencode "openid=$OPENID")
if [ -n "$STATE" ]; then args+=(--data-urlencode "state=$STATE"); fi
# The token goes to curl on its standard input, not on its command line,
# where other users could read it.
printf 'header = "X-Admin-Token: %s"\n' "$(tr -d '\r\n' < "$TOKEN_FILE")" |
  curl --silent --show-error --fail-with-body --config - "${args[@]}" "$base/admin/wx/confirm"
