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
# The Python package: its sdist, and a wheel built from that sdist alone, with Debian's build
# and setuptools (offline: no build isolation). Built in a copy of the folder (its
# links to src/ and include/ followed), so nothing is written into the source tree.
python_work=$(mktemp -d)
cp -rL bindings/python "$python_work/python"
/usr/bin/python3 -m build --no-isolation --outdir dist/python "$python_work/python" >/dev/null
rm -rf "$python_work"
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
