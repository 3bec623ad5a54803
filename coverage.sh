#!/usr/bin/env bash
# Line and branch coverage of src/ by the native tests, with gcovr. The Windows-only platform code
# (src/platform/entry.cpp, freestanding.cpp) is not built natively; the Wine tests cover it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vostrel_install_deps
cmake --preset coverage >/dev/null
cmake --build --preset coverage
find build/coverage -name '*.gcda' -delete
ctest --preset coverage -j "$(nproc)" >/dev/null
gcovr --root . --filter 'src/' --object-directory build/coverage --exclude-unreachable-branches \
      --exclude-throw-branches --txt --print-summary "$@" build/coverage
