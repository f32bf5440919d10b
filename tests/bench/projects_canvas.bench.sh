#!/usr/bin/env bash
# The Projects view's canvas benchmark: script time of a galaxy and a
# constellation frame with 14 projects in Debian's chromium (p95 of 300 frames).
#   tests/bench/projects_canvas.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: projects_canvas.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: projects_canvas.bench.sh <build-dir> <results-dir>}
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
cd "$ROOT/web"
exec timeout 180 node tests/bench/projects-canvas.bench.mjs "$OUT/projects_canvas.json"
