#!/usr/bin/env bash
# libvostrel.so.1's ABI against the baseline in abi/ (libabigail's abidiff over the packaged
# build, which keeps its debugging information): a removed symbol or a changed signature or
# layout fails the run, an addition is shown; and a symbol the baseline lacks must come in a
# version node of its own in src/exports/libvostrel.map, not in one that has shipped.
# After a deliberate release, scripts/update-abi.sh writes the new baseline.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
baseline=${VOSTREL_ABI_BASELINE:-$root/abi/libvostrel.so.1.abi}
# The packages' build folder, where dpkg-buildpackage left the library before dh_strip.
packaged=$root/build/deb/src/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/lib/libvostrel.so.1
library=$(readlink -f "${VOSTREL_ABI_LIBRARY:-$packaged}")
[ -f "$library" ] || { echo "no packaged build of libvostrel.so.1: run ./build.sh"; exit 1; }
command -v abidiff >/dev/null || { echo "abidiff is missing (abigail-tools)"; exit 1; }

status=0
abidiff --headers-dir2 "$root/include" --drop-private-types "$baseline" "$library" || status=$?
# abidiff's status is a bit set: 1 an error, 2 a usage error, 4 a change, 8 an incompatible one.
if (( status & 11 )); then
  echo "libvostrel.so.1: the ABI changed incompatibly, or abidiff failed (status $status)"
  exit 1
fi

# Symbols new since the baseline, with the version node that holds them.
mapfile -t shipped_nodes < <(grep -o "<elf-symbol [^>]*" "$baseline" |
                             grep -o " version='[^']*'" | sort -u | cut -d"'" -f2)
known=$(grep -o "elf-symbol name='[^']*'" "$baseline" | cut -d"'" -f2 | sort -u)
new=$(readelf --dyn-syms --wide "$library" | awk '$7 != "UND" && $8 ~ /@/ {print $8}' |
      sed 's/@@*/ /' | sort -u)
bad=0
while read -r name node; do
  [ -n "$name" ] || continue
  grep -qxF -- "$name" <<<"$known" && continue
  echo "new symbol $name in version node $node"
  for shipped in "${shipped_nodes[@]}"; do
    if [ "$node" = "$shipped" ]; then
      echo "  $node has shipped: give new symbols a version node of their own"; bad=1
    fi
  done
done <<<"$new"
[ "$bad" -eq 0 ] || exit 1
echo "libvostrel.so.1: compatible with the baseline"
