#!/usr/bin/env bash
# Writes abi/libvostrel.so.1.abi, the baseline that tests/abi.sh compares each build with, from
# the packaged build (after ./build.sh). Run it for a deliberate release only: once the new
# symbols have a version node of their own in src/exports/libvostrel.map.
set -euo pipefail
cd "$(dirname "$0")/.."
library=$(readlink -f "build/deb/src/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/lib/libvostrel.so.1")
abidw --no-corpus-path --no-show-locs --no-comp-dir-path --headers-dir include --drop-private-types \
  "$library" >abi/libvostrel.so.1.abi
echo "abi/libvostrel.so.1.abi: $(grep -c '<elf-symbol ' abi/libvostrel.so.1.abi) symbols"
