#!/usr/bin/env bash
# Writes the page into dist/web: index.html, its modules and styles, and the npm package's
# JavaScript and WebAssembly module, taken from the built package dist/npm/vostrel-*.tgz (run
# after the package is built). Nothing is fetched: the folder works served by any static server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist/web
tarballs=("$root"/dist/npm/vostrel-*.tgz)
[ -f "${tarballs[0]}" ] || { echo "no npm package in dist/npm: build it first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "${tarballs[0]}" -C "$work"
rm -rf "$out"
mkdir -p "$out/vostrel"
cp "$root"/web/{index.html,page.js,records.js,picture.js,style.css} "$out/"
# The package's modules as it ships them (vostrel.js and what it imports), and its licence.
cp "$work"/package/*.js "$work"/package/*.wasm "$work/package/LICENSE" "$out/vostrel/"
for file in vostrel.js vostrel.wasm; do
  [ -f "$out/vostrel/$file" ] || { echo "the npm package lacks $file" >&2; exit 1; }
done
