#!/usr/bin/env bash
# clang-tidy (.clang-tidy) and cppcheck on src/, over the native build's compile commands. The
# Windows-only frame files are checked by the cross build's warnings instead.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
files=$(find src -name '*.cpp' ! -name entry.cpp ! -name freestanding.cpp | sort)
echo "== clang-tidy"
out=$(clang-tidy -p build/native --quiet $files 2>&1 | grep -E 'warning:|error:' || true)
[ -z "$out" ] || { echo "$out"; exit 1; }
echo "== cppcheck"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
  --enable=warning,style,performance,portability --suppress=missingIncludeSystem \
  --suppress=unusedStructMember \
  -I src -I include $files src/*/*.h
echo "static checks: clean"
