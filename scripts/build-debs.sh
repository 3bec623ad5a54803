#!/usr/bin/env bash
# The Debian packages, into dist/deb/: libvostrel1 (the shared library), libvostrel-dev (the
# headers, the static library, pkg-config and CMake files) and vostrel (the tool and its man
# page). Built from a system configuration (/usr, the multiarch library folder, no RUNPATH) with
# Debian's own tools: dpkg-shlibdeps computes the dependencies from the binaries, dpkg-gencontrol
# writes each control file from packaging/debian/, dpkg-deb packs them; lintian checks them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/deb
src=$build/src
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch
# Every file dated by the changelog, so two builds give the same packages.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -STimestamp)
export SOURCE_DATE_EPOCH

# With debugging information, which the packages do not carry (the install strips it) and the ABI
# check reads (tests/abi.sh).
cmake -S . -B "$build/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS=-g -DVOSTREL_BUILD_TESTS=OFF -DVOSTREL_RELOCATABLE=OFF >/dev/null
cmake --build "$build/cmake"
rm -rf "$src" "$build/stage"
DESTDIR=$build/stage cmake --install "$build/cmake" --strip >/dev/null
mkdir -p "$src/debian"
cp packaging/debian/control packaging/debian/changelog "$src/debian/"

# take PACKAGE PATH...: moves staged paths into a package's tree.
take() {
  local pkg=$1 path; shift
  for path in "$@"; do
    mkdir -p "$src/debian/$pkg/$(dirname "$path")"
    mv "$build/stage/$path" "$src/debian/$pkg/$path"
  done
}
real_name=$(basename "$(readlink -f "$build/stage/$libdir/libvostrel.so")")
take libvostrel1 "$libdir"/libvostrel.so.1 "$libdir/$real_name"
take libvostrel-dev usr/include "$libdir"/libvostrel.so "$libdir"/libvostrel.a \
  "$libdir"/cmake "$libdir"/pkgconfig
take vostrel usr/bin/vostrel usr/share/man/man1/vostrel.1
gzip -9n "$src/debian/vostrel/usr/share/man/man1/vostrel.1"
# The compiler's version notes are of no use in a stripped binary.
objcopy --remove-section=.comment "$src/debian/libvostrel1/$libdir/$real_name"
objcopy --remove-section=.comment "$src/debian/vostrel/usr/bin/vostrel"
leftover=$(find "$build/stage" -type f -o -type l)
[ -z "$leftover" ] || { echo "installed but in no package: $leftover"; exit 1; }

for pkg in libvostrel1 libvostrel-dev vostrel; do
  doc=$src/debian/$pkg/usr/share/doc/$pkg
  mkdir -p "$doc" "$src/debian/$pkg/DEBIAN"
  install -m 644 packaging/debian/copyright "$doc/copyright"
  gzip -9nc packaging/debian/changelog >"$doc/changelog.gz"
done
# The developers' package carries the README and the interop guide that the headers refer to.
for doc in README.md docs/INTEROP.md; do
  gzip -9nc "$doc" >"$src/debian/libvostrel-dev/usr/share/doc/libvostrel-dev/$(basename "$doc").gz"
done
# The library's shlibs (what a binary linked with it depends on) and its ldconfig trigger.
version=$(dpkg-parsechangelog -l packaging/debian/changelog -SVersion)
printf 'libvostrel 1 libvostrel1 (>= %s)\n' "$version" >"$src/debian/libvostrel1/DEBIAN/shlibs"
printf 'activate-noawait ldconfig\n' >"$src/debian/libvostrel1/DEBIAN/triggers"

cd "$src"
dpkg-shlibdeps -Tdebian/libvostrel1.substvars "debian/libvostrel1/$libdir/$real_name"
dpkg-shlibdeps -Tdebian/vostrel.substvars debian/vostrel/usr/bin/vostrel
mkdir -p "$root/dist/deb"
rm -f "$root"/dist/deb/*.deb
for pkg in libvostrel1 libvostrel-dev vostrel; do
  tree=debian/$pkg
  touch "debian/$pkg.substvars"
  dpkg-gencontrol -p"$pkg" -P"$tree" -T"debian/$pkg.substvars"
  (cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  find "$tree" -type d -exec chmod 755 {} +
  find "$tree" -type f ! -path '*/usr/bin/*' -exec chmod 644 {} +
  find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$root/dist/deb/" >/dev/null
done
ls "$root/dist/deb"
