#!/usr/bin/env bash
# Builds VostrelLib for Linux x86-64 and for 32- and 64-bit Windows, installs each into dist/ and
# packs each into an archive there; builds the Python package's wheel into dist/python and the
# Debian packages into dist/deb, and the npm package into dist/npm.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps

for preset in native win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
rm -rf dist
cmake --install build/native --prefix dist/linux
cmake --install build/win32 --prefix dist/win32
cmake --install build/win64 --prefix dist/win64
# The Python package as a wheel, from Debian's pybind11 and setuptools (offline: no build
# isolation, no index).
/usr/bin/python3 -m pip wheel --quiet --no-build-isolation --no-deps --no-index \
  --wheel-dir dist/python ./bindings/python
for preset in native win32 win64; do
  cpack --config "build/$preset/CPackConfig.cmake" -B "$PWD/build/$preset/packages" >/dev/null
  mv build/$preset/packages/*.{zip,tar.gz} dist/ 2>/dev/null || true
done
# The Debian packages libvostrel1, libvostrel-dev and vostrel, into dist/deb.
scripts/build-debs.sh >/dev/null
# The core as WebAssembly, in the npm package dist/npm/vostrel-<version>.tgz.
scripts/build-wasm.sh
echo "Installed into $(pwd)/dist:"
ls dist
