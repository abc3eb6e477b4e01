#!/usr/bin/env bash
# Checks the C++ sources with the formatter (.clang-format) and the linter (.clang-tidy) and fails
# on any finding. The linter reads the compile commands of a build folder, so build first.
#
#   tools/lint.sh [BUILD_DIR]     (default build)
#   tools/lint.sh --fix-format    rewrites the sources in the formatter's style instead
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

format=clang-format-14
tidy=clang-tidy-14
for tool in "$format" "$tidy"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: $tool not found (Debian package ${tool}; ./test.sh installs it)" >&2
    exit 2
  fi
done

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix-format" ]; then
  "$format" -i "${sources[@]}"
  exit 0
fi
build=${1:-build}

status=0
echo "== format ($format)"
if ! "$format" --dry-run --Werror "${sources[@]}"; then
  echo "error: sources differ from .clang-format; tools/lint.sh --fix-format rewrites them" >&2
  status=1
fi

echo "== lint ($tidy)"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "error: $build/compile_commands.json not found; configure and build $build first" >&2
  exit 2
fi
# Every source of the project that the build compiles (not the files Qt generates); headers are
# checked through them.
mapfile -t units < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
commands, root = sys.argv[1], sys.argv[2]
seen = set()
for entry in json.load(open(commands)):
    path = os.path.normpath(os.path.join(entry['directory'], entry['file']))
    if path.startswith(root + '/') and '_autogen' not in path and not path.startswith(os.path.join(root, 'build')):
        seen.add(path)
print('\n'.join(sorted(seen)))
PY
)
header_filter="^$root/(app|bench|common|service|tests|tools|weather)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 \
    "$tidy" -p "$build" --quiet --header-filter="$header_filter" > "$log" 2>/dev/null; then
  status=1
fi
if grep -qE ': (warning|error):' "$log"; then
  grep -E -A3 ': (warning|error):' "$log" | sed "s#$root/##g"
  status=1
fi
[ "$status" -eq 0 ] && echo "lint: no findings in ${#sources[@]} files (${#units[@]} compiled)"
exit "$status"
