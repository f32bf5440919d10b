#!/usr/bin/env bash
# Runs every suite against one build folder and prints one summary:
# C++ (CTest: unit, process and desktop tests), page unit tests (Vitest), the
# page type check, and the browser and SDK tests (node's runner; playwright-core for the browser).
set -uo pipefail
BUILD=${1:?usage: tests/run-all.sh <build-dir>}
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
BUILD=$(cd "$BUILD" && pwd)
LOGS="$BUILD/test-logs"
mkdir -p "$LOGS"
export VEXA_BUILD_DIR="$BUILD" VEXA_DIST_DIR="$BUILD/dist"
# Every suite's scratch folders go under one folder of this run, removed when
# it ends: many tests make data folders they never clean up, and across runs
# those would fill the temporary disk.
RUN_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vexa-test-XXXXXX")
trap 'rm -rf "$RUN_TMP"' EXIT
export TMPDIR="$RUN_TMP"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

total_pass=0; total_fail=0; failed_suites=()
record() { # suite pass fail rc
  total_pass=$((total_pass + $2)); total_fail=$((total_fail + $3))
  if [ "$4" != 0 ] || [ "$3" != 0 ]; then failed_suites+=("$1"); fi
  printf '[vexa test] %-10s %s passed, %s failed\n' "$1" "$2" "$3"
}

# C++
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 900 2>&1 | tee "$LOGS/ctest.log"
rc=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$LOGS/ctest.log" | tail -1)
if [ -n "$line" ]; then
  f=$(sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.*tests failed out of ([0-9]+).*/\1/' <<<"$line")
  record ctest $((t - f)) "$f" "$rc"
else
  record ctest 0 1 1
fi

# Page unit tests
(cd web && NO_COLOR=1 npx vitest run --passWithNoTests --reporter=default) 2>&1 | tee "$LOGS/vitest.log"
rc=${PIPESTATUS[0]}
summary=$(sed 's/\x1b\[[0-9;]*m//g' "$LOGS/vitest.log" | grep -E '^\s+Tests\s' | tail -1)
p=$(grep -oE '[0-9]+ passed' <<<"$summary" | grep -oE '[0-9]+' || true)
f=$(grep -oE '[0-9]+ failed' <<<"$summary" | grep -oE '[0-9]+' || true)
record vitest "${p:-0}" "${f:-0}" "$rc"

# Page type check
(cd web && npx tsc --noEmit -p .) 2>&1 | tee "$LOGS/tsc.log"
rc=${PIPESTATUS[0]}
if [ "$rc" = 0 ]; then record typecheck 1 0 0; else record typecheck 0 1 "$rc"; fi

# Page lint (web/biome.json)
(cd web && npx biome lint .) 2>&1 | tee "$LOGS/lint.log"
rc=${PIPESTATUS[0]}
if [ "$rc" = 0 ]; then record lint 1 0 0; else record lint 0 1 "$rc"; fi

# Source layout (.clang-format, web/biome.json)
tools/check-format.sh 2>&1 | tee "$LOGS/format.log"
rc=${PIPESTATUS[0]}
if [ "$rc" = 0 ]; then record format 1 0 0; else record format 0 1 "$rc"; fi

# Browser tests, and the capture proxy driven by the providers' own SDKs
# (node only, no browser)
shopt -s nullglob
browser_tests=(web/tests/browser/*.test.mjs web/tests/sdk/*.test.mjs)
if [ ${#browser_tests[@]} -gt 0 ]; then
  node --test --test-concurrency=4 "${browser_tests[@]}" 2>&1 | tee "$LOGS/browser.log"
  rc=${PIPESTATUS[0]}
  p=$(grep -E '^# pass ' "$LOGS/browser.log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  f=$(grep -E '^# fail ' "$LOGS/browser.log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  record browser "${p:-0}" "${f:-0}" "$rc"
fi

echo
if [ ${#failed_suites[@]} -gt 0 ]; then echo "[vexa test] failing: ${failed_suites[*]} (logs in $LOGS)"; fi
echo "${total_pass} passed, ${total_fail} failed"
[ ${#failed_suites[@]} -eq 0 ]
