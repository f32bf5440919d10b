#!/usr/bin/env bash
# The metering benchmark of the local service: capture-proxy overhead against
# a direct call, statistics over a million stored rows, agent usage over 1 GB
# of local files (all in temporary folders, removed afterwards).
#   tests/bench/service_metering.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: service_metering.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: service_metering.bench.sh <build-dir> <results-dir>}
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench/service_metering_bench"
BACKEND="$BUILD/service/vexa-backend"
for f in "$BIN" "$BACKEND"; do
  [ -x "$f" ] || { echo "metering bench: $f is not built" >&2; exit 1; }
done
mkdir -p "$OUT"
exec timeout 240 "$BIN" --backend "$BACKEND" --out "$OUT/service_metering.json"
