#!/usr/bin/env bash
# Runs every benchmark against one (release) build folder: the Google Benchmark
# programs in <build>/bench/ and the scripted benchmarks tests/bench/*.bench.sh
# (each gets the build folder as its argument). Results go to <build>/bench-results/.
set -uo pipefail
BUILD=${1:?usage: tests/bench/run-all.sh <build-dir>}
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD=$(cd "$BUILD" && pwd)
OUT="$BUILD/bench-results"
mkdir -p "$OUT"
status=0
shopt -s nullglob
for b in "$BUILD"/bench/*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "[vexa bench] $name"
  "$b" --benchmark_out="$OUT/$name.json" --benchmark_out_format=json || status=1
done
for s in "$ROOT"/tests/bench/*.bench.sh; do
  echo "[vexa bench] $(basename "$s")"
  bash "$s" "$BUILD" "$OUT" || status=1
done
echo "[vexa bench] results in $OUT"
exit $status
