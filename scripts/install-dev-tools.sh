#!/usr/bin/env bash
# Tools for driving the program by hand under a virtual display (xdotool for
# keys and clicks, imagemagick's import for screenshots) and for profiling the
# benchmarks (perf from linux-perf, valgrind's callgrind). Not needed to
# build, run or test.
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" xvfb xdotool imagemagick linux-perf valgrind
