#!/usr/bin/env bash
# Checks the layout of the C++ (clang-format, .clang-format) and the page
# sources (biome, web/biome.json) without changing anything; exits non-zero
# and names the files that differ. `tools/check-format.sh --fix` rewrites them.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
fix=false
[ "${1:-}" = "--fix" ] && fix=true
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
status=0
# Tracked files and new ones not yet added (ignored files stay out).
mapfile -t cpp < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp')
if $fix; then
  "$CLANG_FORMAT" -i "${cpp[@]}"
  (cd web && npx biome format --write .) || status=1
else
  differing=()
  for f in "${cpp[@]}"; do
    "$CLANG_FORMAT" --dry-run --Werror "$f" >/dev/null 2>&1 || differing+=("$f")
  done
  if [ ${#differing[@]} -gt 0 ]; then
    printf '[format] %s\n' "${differing[@]}"
    echo "[format] ${#differing[@]} C++ files differ from .clang-format (tools/check-format.sh --fix)"
    status=1
  fi
  (cd web && npx biome format .) >/dev/null 2>&1 || { echo "[format] page sources differ from web/biome.json (cd web && npm run format)"; status=1; }
fi
exit $status
