#!/usr/bin/env bash
# Builds VostrelLib for Linux x86-64 and 32-bit Windows and installs both into dist/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps

for preset in native win32; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
rm -rf dist
cmake --install build/native --prefix dist/linux
cmake --install build/win32 --prefix dist/win32
echo "Installed into $(pwd)/dist"
