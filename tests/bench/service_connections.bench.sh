#!/usr/bin/env bash
# The connections benchmark of the local service: idle kept-alive and slow
# connections against new calls and polls, 500 concurrent streamed calls
# through the proxy against direct, and a burst of new connections.
#   tests/bench/service_connections.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: service_connections.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: service_connections.bench.sh <build-dir> <results-dir>}
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench/service_connections_bench"
BACKEND="$BUILD/service/vexa-backend"
for f in "$BIN" "$BACKEND"; do
  [ -x "$f" ] || { echo "connections bench: $f is not built" >&2; exit 1; }
done
mkdir -p "$OUT"
exec timeout 180 "$BIN" --backend "$BACKEND" --out "$OUT/service_connections.json"
