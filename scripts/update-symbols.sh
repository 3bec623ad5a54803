#!/usr/bin/env bash
# Writes debian/libvostrel1.symbols from the library that the last ./build.sh packaged
# (build/deb/src/debian/libvostrel1; after a build that a changed symbol list stopped, too):
# dpkg-gensymbols keeps each listed symbol with the version that first shipped it and gives a
# new one the changelog's version; C++ symbols are written demangled, with the (c++) tag.
# Run it after a deliberate change of the exports or of the C++ API, and commit the file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
package=$root/build/deb/src/debian/libvostrel1
[ -d "$package/usr/lib" ] || { echo "no packaged libvostrel1 in $package: run ./build.sh"; exit 1; }
generated=$(mktemp)
trap 'rm -f "$generated"' EXIT
(cd build/deb/src && dpkg-gensymbols -plibvostrel1 -P"$package" -c0 -q -O"$generated" </dev/null)
# A mangled name becomes (c++)"demangled@NODE"; the other lines stay as they are. A constructor
# or destructor demangles alike in its complete and base forms: one pattern matches both.
while IFS= read -r line; do
  if [[ $line =~ ^\ (_Z[^@]*)@([^ ]*)\ (.*)$ ]]; then
    name=$(c++filt "${BASH_REMATCH[1]}") node=${BASH_REMATCH[2]} version=${BASH_REMATCH[3]}
    if [[ $name == *"unsigned long"* ]]; then
      # The API's one unsigned long is std::size_t, which is unsigned int where a word is 32 bits.
      printf ' (arch-bits=64|c++)"%s@%s" %s\n' "$name" "$node" "$version"
      printf ' (arch-bits=32|c++)"%s@%s" %s\n' "${name//unsigned long/unsigned int}" "$node" \
        "$version"
    else
      printf ' (c++)"%s@%s" %s\n' "$name" "$node" "$version"
    fi
  else
    printf '%s\n' "$line"
  fi
done <"$generated" | awk '!seen[$0]++' >debian/libvostrel1.symbols
grep -q '^\* Build-Depends-Package:' debian/libvostrel1.symbols ||
  sed -i '1a * Build-Depends-Package: libvostrel-dev' debian/libvostrel1.symbols
echo "debian/libvostrel1.symbols: $(grep -c '^ ' debian/libvostrel1.symbols) symbols"
