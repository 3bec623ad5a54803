#!/usr/bin/env bash
# Builds the core as a WebAssembly module, build/wasm/vostrel.wasm, from the sources the DLL and
# the native library are built from, with Debian's clang and lld: freestanding (no C runtime, no
# import: wasm-ld refuses any symbol left undefined), the exports of src/frame/wasm.cpp only.
# Then packs the npm package of bindings/js with it into dist/npm/vostrel-<version>.tgz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/wasm
rm -rf "$out"
mkdir -p "$out/objects" "$out/package"

# No -ffreestanding: it would turn memcpy and memset into calls, where bulk memory makes them
# the memory.copy and memory.fill instructions.
flags=(--target=wasm32-wasi --sysroot=/usr -isystem /usr/include/wasm32-wasi/c++/v1
       -std=c++20 -O3 -fno-exceptions -fno-rtti -mbulk-memory -fvisibility=hidden
       -Wall -Wextra -Werror -I"$root/src" -I"$root/include")
sources=(src/password/digest.cpp src/password/password.cpp src/frame/wasm.cpp)
entries=()
for source in "${sources[@]}"; do
  object=$out/objects/$(basename "$source" .cpp).o
  clang++ "${flags[@]}" -c "$root/$source" -o "$object"
  entries+=("$(printf '{"directory": "%s", "file": "%s", "arguments": ["clang++", %s, "-c", "%s", "-o", "%s"]}' \
    "$root" "$root/$source" "$(printf '"%s", ' "${flags[@]}" | sed 's/, $//')" "$root/$source" "$object")")
done
# The compilation database, for clang-tidy (scripts/static-checks.sh).
{ echo "["; (IFS=,; echo "${entries[*]}"); echo "]"; } >"$out/compile_commands.json"
# A 16 KiB stack: the deepest call of the core uses under 2 KiB.
wasm-ld --no-entry --strip-all --gc-sections -z stack-size=16384 \
  "$out"/objects/*.o -o "$out/vostrel.wasm"

# The package: its files, the module, the licence; npm pack writes the tarball.
package=$out/package
cp "$root"/bindings/js/{package.json,README.md,vostrel.js,module.js,internal.js,vostrel.d.ts} \
  "$package/"
cp "$out/vostrel.wasm" "$package/"
cp "$root/LICENSE" "$package/"
mkdir -p "$root/dist/npm"
(cd "$package" && npm pack --silent --pack-destination "$root/dist/npm" >/dev/null)
