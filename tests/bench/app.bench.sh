#!/usr/bin/env bash
# The real app's benchmark: start-up, memory and idle CPU of the desktop app
# with its six surfaces, the real pages and the real backend, against the
# webview benchmark's bare one-window program, on a virtual display with a
# private session bus. No compositing variable is set: the benchmark runs the
# shell as it chooses, and once with compositing asked for.
#   tests/bench/app.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: app.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: app.bench.sh <build-dir> <results-dir>}
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench"
if [ ! -x "$BIN/app_bench" ]; then
  echo "app bench: $BIN/app_bench is not built" >&2
  exit 1
fi
mkdir -p "$OUT"
unset WEBKIT_DISABLE_COMPOSITING_MODE
exec timeout 600 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  "$BIN/app_bench" --shell "$BUILD/src/vexa-desktop-test" --backend "$BUILD/service/vexa-backend" \
  --baseline "$BIN/webview_baseline" --out "$OUT/app.json" --runs 3
