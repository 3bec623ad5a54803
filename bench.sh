#!/usr/bin/env bash
# Benchmarks, each ending with its table of ratios (ours / theirs; below 1 is faster):
#   - the native x86-64 build against OpenSSL, glibc and std::chrono;
#   - the digest's throughput natively;
#   - the i686 core (built as the DLL is) natively against OpenSSL's i386 MD5: the floor;
#   - VostrelLib.dll under Wine against advapi32's MD5 and msvcrt's calendar, in one process;
#   - the Python package against hashlib and datetime, in one process;
#   - the npm package in Node against node:crypto and spark-md5 (from the npm registry, a
#     development dependency of the benchmark only), in one process.
# Extra arguments go to Google Benchmark (for example --benchmark_filter=Digest).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps

for preset in bench bench-i686 win32-bench; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo "== machine: $(lscpu | sed -n 's/^Model name: *//p') ($(nproc) cores)"
build/bench/bin/vostrel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 "$@"

echo
echo "== the verifier's time on right and wrong answers (Welch's t-test, in the manner of dudect)"
build/bench/bin/vostrel_verify_timing
echo
echo "== digest throughput, x86-64"
build/bench/bin/vostrel_digest_throughput
echo
echo "== the i686 core against OpenSSL's i386 MD5(), natively"
build/bench-i686/bin/vostrel_i686_core
echo
echo "== VostrelLib.dll (i686) under Wine, against advapi32 and msvcrt"
export WINEPREFIX="$PWD/build/win32-bench/wineprefix" WINEARCH=win32 WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml="
(cd build/win32-bench/bin && wine ./vostrel_dll_bench.exe)
echo
echo "== digest throughput, i686 under Wine"
wine build/win32-bench/bin/vostrel_digest_throughput.exe
wineserver -w
echo
echo "== the Python package against hashlib and datetime (the wheel of dist/python, in a fresh environment)"
wheels=(dist/python/vostrel-*.whl)
[ -f "${wheels[0]}" ] || { echo "no wheel in dist/python: run ./build.sh"; exit 1; }
rm -rf build/bench-python
/usr/bin/python3 -m venv --system-site-packages build/bench-python
build/bench-python/bin/pip install --quiet --no-index --no-deps "${wheels[0]}"
(cd build && bench-python/bin/python ../bench/python_bench.py)
echo
echo "== the npm package (the core as WebAssembly) in Node, against node:crypto, spark-md5 and hash-wasm"
cmake --preset wasm >/dev/null && cmake --build --preset wasm
(cd bench/js && npm ci --no-audit --no-fund --silent && node --expose-gc bench.js)
