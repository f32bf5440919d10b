#!/usr/bin/env bash
# The local service benchmark: latency under six pollers plus wrk on loopback,
# idle CPU and memory of vexa-backend.
#   tests/bench/service.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: service.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: service.bench.sh <build-dir> <results-dir>}
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench/service_bench"
BACKEND="$BUILD/service/vexa-backend"
for f in "$BIN" "$BACKEND"; do
  [ -x "$f" ] || { echo "service bench: $f is not built" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "service bench: wrk is not installed" >&2; exit 1; }
mkdir -p "$OUT"
exec timeout 150 "$BIN" --backend "$BACKEND" --out "$OUT/service.json" --seconds 15 --idle-seconds 10
