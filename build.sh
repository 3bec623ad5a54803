#!/usr/bin/env bash
# Builds VostrelLib for Linux x86-64, for 32- and 64-bit Windows and for ARM64 Windows, installs
# each into dist/ and packs each into an archive there; builds the Python package's wheel into
# dist/python, the Debian source package and its packages into dist/deb, and the npm package
# into dist/npm.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps
# Every archive and package dated by the changelog, so that two builds give the same bytes.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -STimestamp)
export SOURCE_DATE_EPOCH

for preset in native win32 win64 winarm64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
rm -rf dist
cmake --install build/native --prefix dist/linux
cmake --install build/win32 --prefix dist/win32
cmake --install build/win64 --prefix dist/win64
cmake --install build/winarm64 --prefix dist/winarm64
# The Python package: its sdist, and a wheel built from that sdist alone, with Debian's build
# and setuptools (offline: no build isolation). Built in a copy of the folder (its
# links to src/ and include/ followed), so nothing is written into the source tree.
python_work=$(mktemp -d)
cp -rL bindings/python "$python_work/python"
# Without debugging information, which would name the build's temporary folder.
CFLAGS="${CFLAGS:-} -g0" /usr/bin/python3 -m build --no-isolation --outdir dist/python \
  "$python_work/python" >/dev/null
scripts/reproducible-tar.py dist/python/*.tar.gz  # the sdist: dated and ordered
rm -rf "$python_work"
for preset in native win32 win64 winarm64; do
  cpack --config "build/$preset/CPackConfig.cmake" -B "$PWD/build/$preset/packages" >/dev/null
  # Each preset packs one archive (a .zip for Windows, a .tar.gz for Linux): a missing one fails.
  mapfile -t archives < <(find "build/$preset/packages" -maxdepth 1 -type f \
                            \( -name '*.zip' -o -name '*.tar.gz' \))
  [ "${#archives[@]}" -gt 0 ] || { echo "cpack wrote no archive for $preset"; exit 1; }
  mv "${archives[@]}" dist/
done
# The Debian source package (3.0 (quilt): the upstream tarball of the sources without debian/,
# made here as reproducibly as the other archives, and debian/ in a tarball beside it) and the
# packages libvostrel1, libvostrel-dev and vostrel built from it, which run the native tests,
# into dist/deb. dpkg-buildpackage works in a copy of the sources in build/deb/src (it writes
# into the tree and beside it), so nothing is written into the checkout.
version=$(dpkg-parsechangelog -l debian/changelog -SVersion)
upstream=${version%-*}
rm -rf build/deb && mkdir -p build/deb dist/deb
scripts/copy-sources.sh build/deb/src
tar -C build/deb -c --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --clamp-mtime \
    --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --exclude=src/debian \
    --transform="s|^src|vostrel-$upstream|" src |
  gzip -9n >"build/deb/vostrel_$upstream.orig.tar.gz"
(cd build/deb/src && dpkg-buildpackage -us -uc -jauto) >build/deb/build.log 2>&1 ||
  { tail -n 40 build/deb/build.log; echo "dpkg-buildpackage failed: build/deb/build.log"
    ! grep -q '^dpkg-gensymbols: error' build/deb/build.log ||
      echo "libvostrel.so.1's symbols changed: if on purpose, run scripts/update-symbols.sh"
    exit 1; }
cp build/deb/{libvostrel1,libvostrel-dev,vostrel}_*.deb "build/deb/vostrel_$version.dsc" \
   "build/deb/vostrel_$upstream.orig.tar.gz" "build/deb/vostrel_$version.debian.tar.xz" \
   dist/deb/  # not the -dbgsym packages
# The core as WebAssembly, in the npm package dist/npm/vostrel-<version>.tgz (the wasm preset).
cmake --preset wasm
cmake --build --preset wasm
cmake --install build/wasm --prefix dist/npm
# The web page, on the npm package, into dist/web.
web/build.sh
echo "Installed into $(pwd)/dist:"
ls dist
