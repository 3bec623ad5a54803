#!/usr/bin/env bash
# Builds everything (./build.sh), then runs every test, in this order, and exits non-zero at the
# first failure:
#   - natively (ctest --preset native): the unit tests, the exhaustive calendar check and the
#     tool's tests;
#   - through the 32- and the 64-bit DLL under Wine (ctest --preset win32, win64), and the ARM64
#     DLL under ARM64 Wine through qemu (tests/winarm64.sh, which needs root);
#   - the consumers of dist/ (find_package, pkg-config, the MinGW import library, the C API in C
#     and through ctypes);
#   - the hardening of the native binaries (tests/hardening.sh), the marks of the Windows images
#     (tests/pe_review.py) and the ABI of libvostrel.so.1 against its baseline (tests/abi.sh);
#   - dist/ built from a second checkout in another folder, the same bytes;
#   - the Debian packages: lintian on them and their source package, and installed in a bare
#     Debian 12 root with their autopkgtest (tests/debian-packages.sh, which needs root);
#   - the Python package, the .NET and Pascal declarations and the examples of docs/INTEROP.md
#     (bindings/run-tests.sh);
#   - the npm package (the core as WebAssembly) in Node, in headless Chromium and under tsc
#     (bindings/js/run-tests.sh);
#   - the web page in headless Chromium, driven by Playwright, and axe-core;
#   - the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency test
#     under ThreadSanitizer;
#   - each fuzz target of tests/fuzz/targets.txt for a short while (./fuzz.sh);
#   - the static checks (scripts/static-checks.sh): clang-tidy, clang-format, shellcheck and
#     cppcheck;
#   - and that the run left nothing in /tmp.
# FUZZ_SECONDS sets the time of each fuzz target (default 15); ./fuzz.sh runs them for longer.
set -euo pipefail
cd "$(dirname "$0")"
# The run's temporary files go into build/run-tmp/tmp (TMPDIR), and it must leave none in /tmp.
# As root the run has a mount namespace of its own whose /tmp is build/run-tmp/slash-tmp, so
# that what a program writes to /tmp whatever TMPDIR says is seen there, and other processes of
# the machine count for nothing; as another user, the run compares that user's entries of /tmp
# before and after.
if [ -z "${VOSTREL_RUN_TMP:-}" ]; then
  export VOSTREL_RUN_TMP=$PWD/build/run-tmp
  rm -rf "$VOSTREL_RUN_TMP" && mkdir -p "$VOSTREL_RUN_TMP/tmp" "$VOSTREL_RUN_TMP/slash-tmp"
  if [ "$(id -u)" -eq 0 ]; then
    chmod 1777 "$VOSTREL_RUN_TMP/slash-tmp"
    # shellcheck disable=SC2016  # expanded by the inner shell
    exec unshare --mount --propagation private -- \
      bash -c 'mount --bind "$VOSTREL_RUN_TMP/slash-tmp" /tmp && exec "$@"' bash "$PWD/test.sh" "$@"
  fi
fi
export TMPDIR=$VOSTREL_RUN_TMP/tmp
# Entries of /tmp that are this run's to check: all of them in the namespace, else the user's.
tmp_entries() {
  if [ "$(id -u)" -eq 0 ]; then find /tmp -mindepth 1 -maxdepth 1 | LC_ALL=C sort
  else find /tmp -mindepth 1 -maxdepth 1 -user "$(id -u)" | LC_ALL=C sort; fi
}
tmp_entries >"$VOSTREL_RUN_TMP/before.txt"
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
# The tool's test leaves out the check of its memory at exit without root, as
# VOSTREL_SKIP_ROOT_CHECKS=1 asks (or fails, without it), and says so in CTest's log: here too.
if [ "$(id -u)" -ne 0 ]; then
  grep -q '^skip the memory at exit' build/native/Testing/Temporary/LastTest.log ||
    { echo "the cli test neither checked the memory at exit nor said it left it out"; exit 1; }
  (source tests/needs-root.sh
   vostrel_needs_root "the tool's memory at exit" "gdb's core of a process that is not dumpable")
fi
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
echo "== the Debian packages: lintian, and installed in a bare Debian 12 root with their autopkgtest"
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
echo "== nothing of the run's left in /tmp"
tmp_entries >"$VOSTREL_RUN_TMP/after.txt"
if ! diff "$VOSTREL_RUN_TMP/before.txt" "$VOSTREL_RUN_TMP/after.txt"; then
  echo "the run left the entries above (>) in /tmp"; exit 1
fi
echo "ok   /tmp holds nothing of the run's"
echo "== all tests passed"
