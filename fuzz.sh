#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each target listed in tests/fuzz/targets.txt for a while
# (default 600 seconds each), from its seeds in tests/fuzz/corpus/<target>/ (regression inputs
# among them); what it learns stays in build/fuzz/corpus/, and an input that fails is written to
# build/fuzz/artifacts/ (libFuzzer's crash-*, leak-*, timeout-*, never into the tree). Fails at
# the first target that fails. Usage: ./fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-600}
source scripts/deps.sh
vostrel_install_deps
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mapfile -t targets < <(grep -E '^[a-z0-9]+$' tests/fuzz/targets.txt)
[ "${#targets[@]}" -gt 0 ] || { echo "tests/fuzz/targets.txt lists no target"; exit 1; }
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$target" build/fuzz/artifacts
  echo "== ${target}_fuzz for ${seconds}s"
  log=build/fuzz/$target.log
  if ! "build/fuzz/bin/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/${target}-" \
      "build/fuzz/corpus/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "${target}_fuzz found a failure (log: $log)"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log"
done
