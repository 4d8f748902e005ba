#!/usr/bin/env bash
# Makes the new-order tip "assets/install/mp3/order_tip.mp3": a short chime
# of two bell-like notes (E6, then C6, each fading out), synthesised here as
# raw 16-bit PCM and encoded to MP3 with LAME (Debian package "lame"). The
# generated file is committed, so building the program needs no encoder;
# run this only to make the sound anew.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh" lame perl

OUT="$ROOT/assets/install/mp3/order_tip.mp3"
RAW="$(mktemp --suffix=.raw)"
trap 'rm -f "$RAW"' EXIT
mkdir -p "$(dirname "$OUT")"

perl -e '
  use strict;
  my $rate = 22050;
  my @notes = ([1318.51, 0.00, 0.55], [1046.50, 0.28, 0.80]);  # Hz, start s, length s
  my $total = int($rate * 1.15);
  my @s = (0) x $total;
  for my $n (@notes) {
    my ($f, $t0, $len) = @$n;
    my $first = int($t0 * $rate);
    for my $i (0 .. int($len * $rate) - 1) {
      my $t = $i / $rate;
      my $env = exp(-4.5 * $t) * ($i < 200 ? $i / 200 : 1);  # soft attack, bell decay
      my $v = sin(2 * 3.14159265358979 * $f * $t) + 0.35 * sin(2 * 3.14159265358979 * 2 * $f * $t)
            + 0.12 * sin(2 * 3.14159265358979 * 3 * $f * $t);
      $s[$first + $i] += 0.42 * $env * $v if $first + $i < $total;
    }
  }
  binmode STDOUT;
  for my $v (@s) {
    $v = 1 if $v > 1; $v = -1 if $v < -1;
    print pack("s<", int($v * 32000));
  }
' > "$RAW"

lame --quiet -r -s 22.05 --bitwidth 16 --signed --little-endian -m m -b 64 \
  --tt "order tip" "$RAW" "$OUT"
echo "wrote $OUT ($(stat -c %s "$OUT") bytes)"
