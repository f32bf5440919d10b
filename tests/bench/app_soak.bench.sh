#!/usr/bin/env bash
# The main window left open: the app unlocked on the Dashboard (live mode),
# the whole tree's PSS read every 30 s, the medians of the first and the last
# five minutes compared. Long, so it runs only when asked:
# VEXA_BENCH_SOAK_MINUTES=30 ./vexa bench (any length; a short run compares
# the halves of its time).
#   tests/bench/app_soak.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: app_soak.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: app_soak.bench.sh <build-dir> <results-dir>}
MINUTES=${VEXA_BENCH_SOAK_MINUTES:-}
if [ -z "$MINUTES" ]; then
  echo "app soak bench: skipped (set VEXA_BENCH_SOAK_MINUTES, e.g. 30, to run it)"
  exit 0
fi
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench"
if [ ! -x "$BIN/app_bench" ]; then
  echo "app soak bench: $BIN/app_bench is not built" >&2
  exit 1
fi
mkdir -p "$OUT"
unset WEBKIT_DISABLE_COMPOSITING_MODE
LIMIT=$(awk -v m="$MINUTES" 'BEGIN { printf "%d", m * 60 + 300 }')
exec timeout "$LIMIT" xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  "$BIN/app_bench" --shell "$BUILD/src/vexa-desktop-test" --backend "$BUILD/service/vexa-backend" \
  --baseline "$BIN/webview_baseline" --out "$OUT/app_soak.json" --soak-minutes "$MINUTES"
