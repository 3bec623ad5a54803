#!/usr/bin/env bash
# Builds and runs every test: natively (with the exhaustive calendar check and the tool's
# tests), through the DLL under Wine, and the consumers of dist/. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh

echo "== native tests"
ctest --preset native -j "$(nproc)"
echo "== Windows tests under Wine"
ctest --preset win32
echo "== consumers of dist/"
tests/consumers/run.sh
