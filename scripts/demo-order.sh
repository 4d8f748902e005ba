#!/usr/bin/env bash
# Stands in for a household ordering milk in the demo station's mall shop:
# places one new order (deposit paid, no delivery staff confirmed yet), so
# the running demo (scripts/run.sh) hears of it within a minute: the order
# tip rings twice and the order is listed on the page "商城订单".
#
#   demo-order.sh [QUANTITY] [DAYS]          a new order of QUANTITY a day (1)
#                                            for DAYS days from tomorrow (30)
#   demo-order.sh --stop ORDER_NUMBER [FROM TO]
#                                            the customer asks to pause that
#                                            order (days as yyyy-mm-dd; default
#                                            the day after tomorrow for 3 days)
#
# DEMO_SELLER names another seller than the demo account; STATION_HOME the
# demo station folder, as for run.sh. The goods is the shop's first.
set -euo pipefail
source "$(dirname "$0")/common.sh"

HOME_DIR="${STATION_HOME:-$VAR_DIR/demo-station}"
CONFIG="$HOME_DIR/deployment.ini"
TOKEN_FILE="$VAR_DIR/services-demo/admin-token"
SELLER="${DEMO_SELLER:-demo}"

[ -r "$CONFIG" ] || { echo "no demo station settings at $CONFIG: start the demo with scripts/run.sh" >&2; exit 1; }
[ -r "$TOKEN_FILE" ] || { echo "no admin token at $TOKEN_FILE: start the demo with scripts/run.sh" >&2; exit 1; }

base="$(awk -F= '
  /^\[/ { section = $0; next }
  section == "[deployment]" && $1 == "mall_base" { sub(/^[^=]*=/, ""); print; exit }
' "$CONFIG")"
[ -n "$base" ] || { echo "mall_base is missing from $CONFIG" >&2; exit 1; }

# A day as the services count it: seconds of its midnight, the clock taken
# as UTC+8.
stamp() { echo $(( $(TZ=UTC date -d "$1" +%s) - 8 * 3600 )); }
# Days ("tomorrow", "the day after tomorrow") are the station's days, which
# run on UTC+8 whatever this machine's zone is; otherwise an order placed in
# the evening of a UTC machine would start on the station's today.
day() { TZ=UTC-8 date -d "$1" +%F; }

admin() {
  local path="$1"; shift
  # The token goes to curl on its standard input, not on its command line,
  # where other users could read it.
  printf 'header = "X-Admin-Token: %s"\n' "$(tr -d '\r\n' < "$TOKEN_FILE")" |
    curl --silent --show-error --fail-with-body --config - "$@" "$base$path"
}

if [ "${1:-}" = "--stop" ]; then
  number="${2:?the order number}"
  from="${3:-$(day '+2 days')}"
  to="${4:-$(day "$from +2 days")}"
  admin /admin/mall/stop --data-urlencode "username=$SELLER" --data-urlencode "order_sn=$number" \
    --data-urlencode "from=$(stamp "$from")" --data-urlencode "to=$(stamp "$to")" >/dev/null
  echo "stop requested for order $number: $from to $to (list \"申请停送\" to answer it)"
  exit 0
fi

quantity="${1:-1}"
days="${2:-30}"
first="$(day '+1 day')"
last="$(day "$first +$((days - 1)) days")"
names=(林小梅 高建华 何丽 罗志勇 谢晓东)
addresses=(城东区建设路20号5栋301 城南区人民路46号 城西区梁溪路9号1单元602 城北区北大街33号 城东区广益路17号)
i=$(( $(date +%s) % ${#names[@]} ))
reply="$(admin /admin/mall/order --data-urlencode "username=$SELLER" \
  --data-urlencode "quantity=$quantity" \
  --data-urlencode "first=$(stamp "$first")" --data-urlencode "last=$(stamp "$last")" \
  --data-urlencode "consignee=${names[$i]}" --data-urlencode "tel=1391234$(printf '%04d' $((RANDOM % 10000)))" \
  --data-urlencode "area=${addresses[$i]:0:3}" --data-urlencode "address=${addresses[$i]:3}")"
read -r id number <<<"$reply"
echo "new mall order $number (id $id): $quantity a day, $first to $last, for ${names[$i]}"
echo "the running program rings within a minute; assign it on \"商城订单\" (状态: 订金已付)"
