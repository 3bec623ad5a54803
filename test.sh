#!/usr/bin/env bash
# Builds and runs every test: natively (with the exhaustive calendar check) and, through the
# DLL, under Wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps

jobs=$(nproc)
for preset in native win32; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done

echo "== native tests"
ctest --preset native -j "$jobs"
echo "== Windows tests under Wine"
ctest --preset win32
