#!/usr/bin/env bash
# Runs each libFuzzer target for a while (default 600 seconds each), starting from the seed
# corpus in tests/fuzz/corpus/; what it learns stays in build/fuzz/corpus/. Usage: ./fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-600}
source scripts/deps.sh
vostrel_install_deps
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in digest password time iso8601 key info number; do
  mkdir -p "build/fuzz/corpus/$target"
  echo "== ${target}_fuzz for ${seconds}s"
  log=build/fuzz/$target.log
  if ! build/fuzz/bin/${target}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
      "build/fuzz/corpus/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "${target}_fuzz found a failure (log: $log)"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log"
done
