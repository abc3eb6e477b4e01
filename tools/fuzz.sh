#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each of them for a while.
#
#   tools/fuzz.sh [SECONDS] [BUILD_DIR]
#
# SECONDS per target (default 30); BUILD_DIR defaults to build-fuzz in the source tree. Each target
# works on a scratch copy of its corpus under BUILD_DIR/corpus-run (the committed corpus under
# tools/fuzz/corpus is only read). Inputs that crash are kept in BUILD_DIR/crashes/<target>/;
# the script exits non-zero when any target found one.
#
# Environment: CXX_FUZZ (default clang++-14), FUZZ_TARGETS (default "fuzz_answer fuzz_address"),
# FUZZ_ANSWER_MAX_LEN (default 1048576), FUZZ_ADDRESS_MAX_LEN (default 4096), FUZZ_EXTRA_ARGS (more
# libFuzzer flags, e.g. "-use_value_profile=1").
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="${2:-$root/build-fuzz}"
cxx="${CXX_FUZZ:-clang++-14}"
targets="${FUZZ_TARGETS:-fuzz_answer fuzz_address}"

case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [BUILD_DIR]" >&2; exit 2 ;;
esac

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "error: $cxx not found (install clang-14 and libclang-rt-14-dev, or set CXX_FUZZ)" >&2
  exit 2
fi

if ! grep -q '^BRISORA_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DBRISORA_FUZZ=ON -DBUILD_TESTING=OFF -DBRISORA_BENCHMARKS=OFF || exit 2
fi
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets || exit 2

# Nesting far beyond the parser's limit; generated rather than committed.
deep_seeds() {
  local dir="$1" n=200000
  { printf '\001'; head -c "$n" /dev/zero | tr '\0' '['; } > "$dir/deep_open_lists"
  { printf '\001'; head -c "$n" /dev/zero | tr '\0' '['; head -c "$n" /dev/zero | tr '\0' ']'; } > "$dir/deep_closed_lists"
  { printf '\001'; for _ in $(seq 512); do printf '{"cod":'; done; printf '1'; head -c 512 /dev/zero | tr '\0' '}'; } \
    > "$dir/deep_objects_at_limit"
}

status=0
summary=()
for target in $targets; do
  leaf="${target#fuzz_}"
  exe="$build/tools/fuzz/$target"
  work="$build/corpus-run/$leaf"
  crashes="$build/crashes/$target"
  rm -rf "$work"
  mkdir -p "$work" "$crashes"
  cp -a "$root/tools/fuzz/corpus/$leaf/." "$work/"
  case "$leaf" in
    answer) max_len="${FUZZ_ANSWER_MAX_LEN:-1048576}"; deep_seeds "$work" ;;
    *) max_len="${FUZZ_ADDRESS_MAX_LEN:-4096}" ;;
  esac
  dict=()
  [ -f "$root/tools/fuzz/$leaf.dict" ] && dict=(-dict="$root/tools/fuzz/$leaf.dict")
  log="$build/$target.log"
  echo "== $target: ${seconds}s, max_len $max_len, corpus $work"
  stamp="$build/.$target.started"
  touch "$stamp"
  start=$(date +%s)
  # shellcheck disable=SC2086
  # A single process: libFuzzer stops at the first finding and writes it to the crash folder.
  "$exe" "$work" "${dict[@]}" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes/" ${FUZZ_EXTRA_ARGS:-} >"$log" 2>&1
  rc=$?
  elapsed=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  found=$(find "$crashes" -type f -newer "$stamp" 2>/dev/null | wc -l)
  line="$target: ${runs:-?} executions in ${elapsed}s, ${cov:-cov: ?}, exit $rc, $found new file(s) in $crashes"
  echo "$line"
  summary+=("$line")
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "---- $target finding (full log: $log)"
    grep -E 'ERROR|invariant broken|SUMMARY|==[0-9]+==|#[0-9]+ 0x|Test unit written|uncaught|terminate' "$log" | head -n 60
  fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$status"
