#!/usr/bin/env bash
# The webview framework benchmark: six windows against a bare one-window
# WebKitGTK program, on a virtual display with a private session bus.
#   tests/bench/webview.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: webview.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: webview.bench.sh <build-dir> <results-dir>}
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench"
if [ ! -x "$BIN/webview_bench" ]; then
  echo "webview bench: $BIN/webview_bench is not built" >&2
  exit 1
fi
mkdir -p "$OUT"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
exec timeout 240 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  "$BIN/webview_bench" --baseline "$BIN/webview_baseline" --host "$BIN/webview_bench_host" \
  --out "$OUT/webview.json" --runs 3
