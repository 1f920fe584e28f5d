#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS each (default 60) over its
# committed corpus (testing/fuzz-corpus/<target>/, with <target>.dict beside it when there is
# one), FUZZ_JOBS targets at a time (default 4). A finding does not stop its target: libFuzzer
# runs in fork mode and keeps going. New inputs and findings go to build/fuzz/runs/<target>/, the
# committed corpus is only read. Prints one line per target: executions, coverage at the start
# and at the end, and the findings (crash, timeout and out-of-memory inputs) with their files.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs="${FUZZ_JOBS:-4}"
runs="$PWD/build/fuzz/runs"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)" >/dev/null
if command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
fi

run_target() {
  local target="$1" seconds="$2" runs="$3"
  local binary corpus="$PWD/testing/fuzz-corpus/$target" work="$runs/$target"
  binary="$(find build/fuzz -name "$target" -type f -executable | head -n 1)"
  rm -rf "$work"
  mkdir -p "$work/new" "$work/findings" "$corpus"
  local dictionary=()
  if [[ -f "$corpus.dict" ]]; then dictionary=("-dict=$corpus.dict"); fi
  (cd "$work" && "$OLDPWD/$binary" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${dictionary[@]}" \
    -artifact_prefix=findings/ new "$corpus" >log.txt 2>&1 </dev/null) || true
}
export -f run_target

mapfile -t targets < <(find engine shell -name '*_fuzz.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "$runs"

printf '%-24s %12s %10s %10s  %s\n' target executions cov-start cov-end findings
for target in "${targets[@]}"; do
  log="$runs/$target/log.txt"
  first="$(grep -m1 -E '^#[0-9]+: cov: ' "$log" || true)"
  last="$(grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1 || true)"
  findings="$(find "$runs/$target/findings" -type f -printf '%f ' | sort)"
  printf '%-24s %12s %10s %10s  %s\n' "$target" \
    "$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")" \
    "$(sed -E 's/.* cov: ([0-9]+) .*/\1/' <<<"$first")" \
    "$(sed -E 's/.* cov: ([0-9]+) .*/\1/' <<<"$last")" \
    "${findings:-none}"
done
