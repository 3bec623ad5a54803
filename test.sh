#!/usr/bin/env bash
# Builds everything (./build.sh), then runs every test, in this order, and exits non-zero at the
# first failure:
#   - natively (ctest --preset native): the unit tests, the exhaustive calendar check and the
#     tool's tests;
#   - through the 32- and the 64-bit DLL under Wine (ctest --preset win32, win64), and the ARM64
#     DLL under ARM64 Wine through qemu (tests/winarm64.sh, which needs root);
#   - the consumers of dist/ (find_package, pkg-config, the MinGW import library);
#   - the hardening of the native binaries (tests/hardening.sh), the marks of the Windows images
#     (tests/pe_review.py) and the ABI of libvostrel.so.1 against its baseline (tests/abi.sh);
#   - dist/ built from a second checkout in another folder, the same bytes;
#   - the Debian packages: lintian, and installed in a bare Debian 12 root
#     (tests/debian-packages.sh, which needs root);
#   - the Python package, the .NET and Pascal declarations and the examples of docs/INTEROP.md
#     (bindings/run-tests.sh);
#   - the npm package (the core as WebAssembly) in Node, in headless Chromium and under tsc
#     (bindings/js/run-tests.sh);
#   - the web page in headless Chromium, driven by Playwright, and axe-core;
#   - the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency test
#     under ThreadSanitizer;
#   - each fuzz target of tests/fuzz/targets.txt for a short while (./fuzz.sh);
#   - the static checks (scripts/static-checks.sh): clang-tidy, clang-format, shellcheck and
#     cppcheck.
# FUZZ_SECONDS sets the time of each fuzz target (default 15); ./fuzz.sh runs them for longer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps
# A second checkout in a folder of another name, built beside this one (tests/reproducible.sh),
# in a session of its own that a failed run ends.
mkdir -p build
setsid -w tests/reproducible.sh build >build/reproducible.log 2>&1 &
reproducible_build=$!
# On the way out the second build may have ended already: then there is nothing to stop.
trap 'if kill -0 "$reproducible_build" 2>/dev/null; then kill -- -"$reproducible_build"; fi' EXIT
./build.sh
jobs=$(nproc)

echo "== native tests"
ctest --preset native -j "$jobs"
echo "== 32-bit Windows tests under Wine"
ctest --preset win32
echo "== 64-bit Windows tests under Wine"
ctest --preset win64
echo "== the ARM64 DLL under ARM64 Wine (qemu)"
tests/winarm64.sh
echo "== consumers of dist/"
tests/consumers/run.sh
echo "== hardening of the native binaries"
tests/hardening.sh
echo "== the Windows images of dist/ as a binary review reads them"
/usr/bin/python3 tests/pe_review.py dist/win32 dist/win64 dist/winarm64
echo "== the ABI of libvostrel.so.1 against its baseline"
tests/abi.sh
echo "== the same bytes from another checkout path"
wait "$reproducible_build" ||
  { tail -n 30 build/reproducible.log; echo "the second checkout did not build"; exit 1; }
trap - EXIT
tests/reproducible.sh compare
echo "== the Debian packages: lintian, and installed in a bare Debian 12 root"
tests/debian-packages.sh
echo "== the bindings: Python, .NET, Pascal, and the interop guide's examples"
bindings/run-tests.sh
echo "== the npm package: in Node, in Chromium, and under tsc --strict"
bindings/js/run-tests.sh
echo "== the web page in Chromium, by its labels, against the native tool, with axe-core"
web/run-tests.sh

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$jobs"
echo "== ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target vostrel_tests
ctest --preset tsan
echo "== fuzzing"
./fuzz.sh "${FUZZ_SECONDS:-15}"
echo "== static checks"
scripts/static-checks.sh
echo "== all tests passed"
