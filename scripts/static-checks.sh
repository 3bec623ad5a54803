#!/usr/bin/env bash
# The static checks over the whole tree, each failing the run when its tool is missing or finds
# anything:
#   - clang-tidy (.clang-tidy) on every C++ file of src/, tools/, bindings/python/src/, bench/
#     and tests/: the native ones over a configuration that builds everything natively, the
#     Windows-only ones over the 32-bit cross configuration, read by clang for that target, the
#     WebAssembly module's over the database of the wasm preset (so after ./build.sh);
#   - clang-format --dry-run -Werror (.clang-format) on every C and C++ file;
#   - cppcheck on src/;
#   - shellcheck on every shell script;
#   - the npm development dependencies of every lockfile run on Debian 12's Node.js
#     (scripts/check-engines.py).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in clang-tidy clang-format clang++ cppcheck shellcheck python3 i686-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "static checks: $tool is missing" >&2; exit 1; }
done
fail() { echo "static checks: $*" >&2; exit 1; }

mapfile -t cxx_files < <(git ls-files -co --exclude-standard -- \
  'src/*.cpp' 'tools/*.cpp' 'bindings/python/src/*.cpp' 'bindings/js/src/*.cpp' 'bench/*.cpp' \
  'tests/*.cpp' | sort)
mapfile -t format_files < <(git ls-files -co --exclude-standard -- \
  '*.c' '*.cpp' '*.h' '*.hpp' | grep -v '^tests/fuzz/corpus/' | sort)
mapfile -t scripts < <({ git ls-files -co --exclude-standard -- '*.sh' .ci/run
                         git ls-files -co --exclude-standard -- scripts bindings tests |
                           xargs -r grep -d skip -lE '^#!/usr/bin/env (ba)?sh|^#!/bin/(ba)?sh' --; } |
                       sort -u)

echo "== the tool includes the public headers, src/common/ and src/codepage/ alone"
if grep -nE '^#include "(api|byteorder|exports|password|platform|time)/' tools/*.cpp tools/*.h; then
  fail "tools/ includes a private header of the core"
fi

echo "== the npm lockfiles' dependencies run on the Node.js the projects declare"
mapfile -t npm_projects < <(git ls-files -- '*package-lock.json' | xargs -r -n 1 dirname | sort)
[ "${#npm_projects[@]}" -gt 0 ] || fail "no package-lock.json found"
python3 scripts/check-engines.py "${npm_projects[@]}" || fail "a locked npm package needs a newer Node.js"
echo "${#npm_projects[@]} lockfiles checked"

echo "== clang-tidy"
cmake -S . -B build/checks -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVOSTREL_BUILD_BENCH=ON \
  -DVOSTREL_BUILD_FUZZ=ON >/dev/null
for arch in win32:i686 win64:x86_64; do
  cmake -S . -B "build/checks-${arch%:*}" -G Ninja --toolchain "cmake/mingw-${arch#*:}.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVOSTREL_BUILD_BENCH=ON >/dev/null
  python3 scripts/clang-compile-db.py "build/checks-${arch%:*}" "${arch#*:}-w64-mingw32" \
    "build/checks-${arch%:*}/clang"
done

in_db() { grep -qF "\"file\": \"$PWD/$2\"" "$1/compile_commands.json"; }
native=() windows=() wasm=() alone=()
for f in "${cxx_files[@]}"; do
  if in_db build/checks "$f"; then native+=("$f")
  elif in_db build/checks-win32/clang "$f"; then windows+=("$f")
  elif [ -f build/wasm/compile_commands.json ] && in_db build/wasm "$f"; then wasm+=("$f")
  else alone+=("$f"); fi
done
# What no build compiles: the Python extension, the i686 benchmark (a -m32 build) and the
# consumer of an installed dist/; each with what it includes.
# Python's headers are system headers, which clang-tidy leaves alone.
python_flags=$(/usr/bin/python3-config --includes | sed 's/-I/-isystem /g')
tidy() { clang-tidy --quiet --warnings-as-errors='*' "$@"; }
export -f tidy
status=0
# shellcheck disable=SC2016  # each file reaches the inner shell as $0
printf '%s\n' "${native[@]}" | xargs -r -P "$(nproc)" -n 1 bash -c 'tidy -p build/checks "$0"' \
  >build/clang-tidy.log 2>&1 || status=1
# The Windows-only files for each of the two targets, whose code differs.
for arch in win32 win64; do
  # shellcheck disable=SC2016
  printf '%s\n' "${windows[@]}" |
    xargs -r -P "$(nproc)" -n 1 bash -c 'tidy -p "build/checks-$0/clang" "$1"' "$arch" \
    >>build/clang-tidy.log 2>&1 || status=1
done
# The same files as the ARM64 DLL compiles them (the NEON layer), read by clang for that target.
cmake -S . -B build/checks-winarm64 -G Ninja --toolchain cmake/mingw-aarch64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# clang-tidy's clang 14 knows no -mguard=cf, clang 16's Control Flow Guard checks.
sed -i 's/ -mguard=cf//g' build/checks-winarm64/compile_commands.json
for f in "${windows[@]}"; do
  in_db build/checks-winarm64 "$f" || continue
  tidy -p build/checks-winarm64 "$f" >>build/clang-tidy.log 2>&1 || status=1
done
# The WebAssembly module's own file, over the database of the wasm preset.
for f in "${wasm[@]}"; do tidy -p build/wasm "$f" >>build/clang-tidy.log 2>&1 || status=1; done
for f in "${alone[@]}"; do
  case $f in
    bindings/python/src/*)
      # shellcheck disable=SC2086  # the flags are separate words
      tidy "$f" -- -std=c++20 -Iinclude -Isrc $python_flags ;;
    bench/* | tests/consumers/*) tidy "$f" -- -std=c++20 -Iinclude -Isrc ;;
    *) echo "$f: in no build, so not checked"; false ;;
  esac >>build/clang-tidy.log 2>&1 || status=1
done
if [ "$status" -ne 0 ]; then
  sed -E '/^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter/d' \
    build/clang-tidy.log
  fail "clang-tidy failed"
fi
echo "${#cxx_files[@]} files clean"

echo "== clang-format"
clang-format --dry-run -Werror "${format_files[@]}" || fail "clang-format: the files above differ"
echo "${#format_files[@]} files formatted"

echo "== cppcheck"
mapfile -t core_files < <(find src -name '*.cpp' ! -name entry.cpp ! -name freestanding.cpp | sort)
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
  --enable=warning,style,performance,portability --suppress=missingIncludeSystem \
  --suppress=unusedStructMember \
  -I src -I include "${core_files[@]}" src/*/*.h || fail "cppcheck failed"

echo "== shellcheck"
shellcheck -x "${scripts[@]}" || fail "shellcheck failed"
echo "${#scripts[@]} scripts clean"
echo "static checks: clean"
