#!/usr/bin/env bash
# The frontier benchmark of the local service: GET /background/status while
# 50 browser tabs report every second (in a temporary folder, removed afterwards).
#   tests/bench/service_frontier.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: service_frontier.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: service_frontier.bench.sh <build-dir> <results-dir>}
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench/service_frontier_bench"
BACKEND="$BUILD/service/vexa-backend"
for f in "$BIN" "$BACKEND"; do
  [ -x "$f" ] || { echo "frontier bench: $f is not built" >&2; exit 1; }
done
mkdir -p "$OUT"
exec timeout 120 "$BIN" --backend "$BACKEND" --out "$OUT/service_frontier.json"
