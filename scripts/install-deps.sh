#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the station
# programs need. Idempotent: packages already present are skipped, so a machine
# that has everything pays one dpkg query and nothing else.
#
# With package names as arguments it installs those instead, the same way:
# scripts that need more than the build (fuzz.sh) name theirs.
set -euo pipefail

PACKAGES=("$@")
[ ${#PACKAGES[@]} -gt 0 ] || PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  clang-format  # the test command checks that the sources keep .clang-format
  qt6-base-dev qt6-multimedia-dev qt6-charts-dev
  libqt6opengl6-dev  # Qt Charts' CMake package needs Qt6OpenGL
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev sqlite3
  libmariadb-dev mariadb-server mariadb-client
  libxlsxwriter-dev libqrencode-dev zlib1g-dev libcpp-httplib-dev
  libicu-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-wqy-microhei
  qt6-translations-l10n  # Qt's own Chinese texts: 确定, 取消, 是, 否 in message boxes
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  unzip curl ca-certificates
  openssl  # services.sh and mariadb.sh make the certificates and the update signing key
  zbar-tools  # the tests read the QR pictures back
  cups-client  # lp: receipts sent raw to a CUPS queue
  poppler-utils  # the tests read the printed reports' PDF text back (pdftotext)
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The package lists may be stale or absent on a fresh machine.
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
