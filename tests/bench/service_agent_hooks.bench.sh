#!/usr/bin/env bash
# The coding-agent side of the local service: the status-line command's own
# cost as Claude Code runs it at every redraw, and the first agent-activity
# overview after a backlog of 3,000 hook events (in temporary folders,
# removed afterwards).
#   tests/bench/service_agent_hooks.bench.sh <build-dir> <results-dir>
set -euo pipefail
BUILD=${1:?usage: service_agent_hooks.bench.sh <build-dir> <results-dir>}
OUT=${2:?usage: service_agent_hooks.bench.sh <build-dir> <results-dir>}
BUILD=$(cd "$BUILD" && pwd)
BIN="$BUILD/tests/bench/service_agent_hooks_bench"
BACKEND="$BUILD/service/vexa-backend"
HOOK="$BUILD/service/vexa-agent-hook"
for f in "$BIN" "$BACKEND" "$HOOK"; do
  [ -x "$f" ] || { echo "agent hooks bench: $f is not built" >&2; exit 1; }
done
mkdir -p "$OUT"
exec timeout 240 "$BIN" --backend "$BACKEND" --hook "$HOOK" --out "$OUT/service_agent_hooks.json"
