#!/usr/bin/env bash
# clang-tidy (.clang-tidy) and cppcheck on src/, over the native build's compile commands. The
# Windows-only frame files are checked by the cross build's warnings instead.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
files=$(find src -name '*.cpp' ! -name entry.cpp ! -name freestanding.cpp | sort)
for tool in clang-tidy cppcheck; do
  command -v "$tool" >/dev/null || { echo "static checks: $tool is missing" >&2; exit 1; }
done
echo "== clang-tidy"
# Every warning is an error, so the exit status alone says whether the check ran clean; a
# clang-tidy that crashes or cannot read a file fails the same way.
if ! out=$(clang-tidy -p build/native --quiet --warnings-as-errors='*' $files 2>&1); then
  echo "$out"
  echo "static checks: clang-tidy failed" >&2
  exit 1
fi
echo "== cppcheck"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
  --enable=warning,style,performance,portability --suppress=missingIncludeSystem \
  --suppress=unusedStructMember \
  -I src -I include $files src/*/*.h
echo "static checks: clean"
