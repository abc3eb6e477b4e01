#!/usr/bin/env bash
# Builds the benchmarks if needed, runs every bench_* program under BUILD_DIR/bench and writes
# their figures, as printed, into docs/PERFORMANCE.md with the machine they ran on, the goals
# they check first. The findings behind the figures stay in bench/NOTES.md, which it links to.
# usage: tools/bench.sh [BUILD_DIR]      (default build-bench, configured as Release when new)
# Exits non-zero when a benchmark fails; the document is written either way.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-bench}
output=docs/PERFORMANCE.md

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
elif grep -q '^BRISORA_BENCHMARKS:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DBRISORA_BENCHMARKS=ON
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
# Every target named bench_*, with what each needs (the programs they start).
mapfile -t targets < <(cmake --build "$build" --target help 2>/dev/null \
  | sed -nE 's/^(\.\.\. )?(bench_[A-Za-z0-9_]+)(: .*)?$/\2/p' | grep -v '_autogen' | sort -u)
if [ "${#targets[@]}" -eq 0 ]; then
  echo "error: no bench_* targets in $build" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

mapfile -t programs < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort)

# What a benchmark measures: the opening comment of its source file.
describe() {
  local source
  source=$(find bench -name "$1.cpp" | head -n 1)
  [ -n "$source" ] || return 0
  awk '/^\/\//{sub(/^\/\/ ?/, ""); print; next} {exit}' "$source"
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
[ -n "$cpu" ] || cpu=$(uname -m)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
: > "$work/goals"
# Each benchmark's figures as printed, with what it measures; the goals they print are gathered
# on the way.
for program in "${programs[@]}"; do
  name=$(basename "$program")
  echo "running $name" >&2
  status=0
  timeout 1200 "$program" > "$work/out" 2> "$work/err" || status=$?
  {
    echo
    echo "## $name"
    echo
    description=$(describe "$name")
    if [ -n "$description" ]; then
      echo "$description" | sed 's/^/> /'
      echo
    fi
    echo '```text'
    sed "s#$root/##g" "$work/out"
    if [ "$status" -ne 0 ]; then
      echo "FAILED: exit status $status"
      grep -v 'XDG_RUNTIME_DIR' "$work/err" | tail -n 20 | sed "s#$root/##g"
    fi
    echo '```'
  } >> "$work/figures"
  grep -E '^goals?:' "$work/out" | sed -E "s/^goals?: //; s/; /\n/g" | sed "s/^/- \\\`$name\\\`: /" >> "$work/goals" || true
  [ "$status" -eq 0 ] || failed=1
done

{
  echo "# Performance"
  echo
  echo "Written by \`tools/bench.sh\` from one run of every benchmark under \`bench/\`"
  echo "(build type ${build_type:-unknown}). Each benchmark alternates the program's side and its"
  echo "floor within one run; the ratios are paired (the program's time over the floor's in the same"
  echo "round) and given as their median with the p10-p90 spread, so they hold from machine to"
  echo "machine far better than the absolute times, which drift by a quarter from run to run."
  echo
  echo "Why the figures are what they are, what each speed device of the program buys (measured"
  echo "with the device switched off), and what was tried and left out: [bench/NOTES.md](../bench/NOTES.md)."
  echo
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- CPU: $cpu"
  echo "- Cores: $(nproc)"
  echo "- System: $(uname -sr)"
  # Every goal a benchmark checks, gathered in one place.
  echo
  echo "## Goals"
  echo
  if [ -s "$work/goals" ]; then cat "$work/goals"; else echo "(no benchmark printed a goal)"; fi
  cat "$work/figures"
} > "$work/doc"
mv "$work/doc" "$output"
echo "wrote $output" >&2
exit "$failed"
