#!/usr/bin/env bash
# The npm package as its users get it (after ./build.sh): dist/npm/vostrel-<version>.tgz
# installed offline into a fresh folder, then
#   - the tarball: the API's files only, none executable;
#   - node --test: the module's exports against vostrel.h's functions, node:crypto's MD5, a
#     keyed MD5 written in the tests, the native library's table of cases, the shared table of hostile cases (tests/hostile_cases.json), errors, and
#     the module's memory after each call; the same checks through
#     require("vostrel") from a .cjs file;
#   - the same checks in Debian's Chromium, headless, from a server on 127.0.0.1;
#   - tsc --strict on a small TypeScript client, as an ES module and in a CommonJS project (which
#     then runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bindings/js
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in node npm tsc chromium cc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh's install"; exit 1; }
done
tarballs=("$root"/dist/npm/vostrel-*.tgz)
[ -f "${tarballs[0]}" ] || { echo "no package in dist/npm: run ./build.sh"; exit 1; }

echo "== the native library's table of cases"
cc -std=c99 -Wall -Werror -o "$work/table" "$root/tests/consumers/table.c" \
  -I"$root/dist/linux/include" -L"$root/dist/linux/lib" -lvostrel -Wl,-rpath,"$root/dist/linux/lib"
"$work/table" >"$work/table.txt"
[ "$(wc -l <"$work/table.txt")" -gt 100 ] || { echo "the table printed too little"; exit 1; }

echo "== the tarball's files: the API's only, none executable"
listing=$(tar -tvzf "${tarballs[0]}")
[ -n "$listing" ] || { echo "the tarball lists nothing"; exit 1; }
if cut -c1-10 <<<"$listing" | grep x >/dev/null; then
  printf '%s\n' "$listing"; echo "an executable file in the tarball"; exit 1
fi
if grep -q internal <<<"$listing"; then echo "the tarball holds a test hook"; exit 1; fi
echo "ok   $(printf '%s\n' "$listing" | wc -l) files, none executable"

echo "== npm install of ${tarballs[0]##*/}, offline, into a fresh folder"
mkdir "$work/app"
cp -r "$here/test" "$work/app/test"
printf '{"name": "vostrel-test", "private": true, "type": "module"}\n' >"$work/app/package.json"
(cd "$work/app" && npm install --offline --no-audit --no-fund --silent "${tarballs[0]}")
[ -f "$work/app/node_modules/vostrel/vostrel.wasm" ] || { echo "the package lacks its module"; exit 1; }

echo "== node --test"
(cd "$work/app" && VOSTREL_TABLE=$work/table.txt VOSTREL_HOSTILE=$root/tests/hostile_cases.json \
  VOSTREL_HEADER=$root/include/vostrel/vostrel.h node --test test/node.test.js test/commonjs.test.cjs)

echo "== the same checks in Chromium, headless"
(cd "$work/app" && VOSTREL_TABLE=$work/table.txt VOSTREL_HOSTILE=$root/tests/hostile_cases.json node test/browser.js)

echo "== the examples of the package's README"
mkdir "$work/examples"
/usr/bin/python3 "$root/bindings/interop_examples.py" "$here/README.md" "$root/dist" "$work/examples"

echo "== tsc --strict on a TypeScript client"
cp "$here/test/client.ts" "$work/app/client.ts"
(cd "$work/app" && tsc --strict --noEmit --target es2022 --module node16 \
  --moduleResolution node16 client.ts)
echo "ok   the TypeScript client type-checks"
# A CommonJS project, as npm init makes it: the client compiled to require() calls, then run.
mkdir "$work/cjs"
printf '{"name": "vostrel-cjs", "version": "1.0.0", "main": "index.js"}\n' >"$work/cjs/package.json"
(cd "$work/cjs" && npm install --offline --no-audit --no-fund --silent "${tarballs[0]}")
cp "$here/test/client.ts" "$work/cjs/client.ts"
(cd "$work/cjs" && tsc --strict --target es2022 --module node16 --moduleResolution node16 \
  --outDir out client.ts)
grep -q 'require("vostrel")' "$work/cjs/out/client.js" || { echo "tsc wrote no require()"; exit 1; }
(cd "$work/cjs" && node out/client.js >/dev/null)
echo "ok   the TypeScript client compiles to CommonJS and runs"
