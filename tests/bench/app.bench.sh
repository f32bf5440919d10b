#!/usr/bin/env bash
# The real app's benchmark: start-up, memory and idle CPU of the desktop app
# with its six surfaces, the real pages and the real backend, the main window
# unlocked and walked through every view in every app mode, against the
# webview benchmark's bare one-window program, on a virtual display with a
# private session bus. No compositing variable is set: the benchmark runs the
# shell as it chooses, and once with compositing asked for.
#   tests/bench/app.bench.sh <build-dir> <results-dir>
# VEXA_BENCH_APP_ARGS adds arguments (e.g. "--modes live --views dashboard"
# for a short run).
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
# shellcheck disable=SC2086
exec timeout 3600 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  "$BIN/app_bench" --shell "$BUILD/src/vexa-desktop-test" --backend "$BUILD/service/vexa-backend" \
  --baseline "$BIN/webview_baseline" --out "$OUT/app.json" --runs 6 ${VEXA_BENCH_APP_ARGS:-}
