#!/usr/bin/env bash
# Benchmarks: ours against OpenSSL, glibc and std::chrono on the native build, with the table of
# ratios at the end; then the digest's throughput natively and, cross-built for i686, under Wine.
# Extra arguments go to Google Benchmark (for example --benchmark_filter=Digest).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps

for preset in bench win32-bench; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

build/bench/bin/vostrel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 "$@"

echo
echo "== digest throughput, x86-64"
build/bench/bin/vostrel_digest_throughput
echo
echo "== digest throughput, i686 under Wine"
export WINEPREFIX="$PWD/build/win32-bench/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine build/win32-bench/bin/vostrel_digest_throughput.exe
wineserver -w
