#!/usr/bin/env bash
# The compiler launcher of the 32-bit DLL's objects (cmake/Win32Dll.cmake): runs MinGW's GCC 12
# (the first argument) on the command line CMake made for clang, without what is clang's alone:
# the target, the start-file folder, the C++ headers given by hand and -mguard=cf. GCC's code
# for the core is the faster on i386 (docs/PERFORMANCE.md), and it makes no indirect call but
# through the import table, so Control Flow Guard has no check to add to it.
set -euo pipefail
gcc=$1
shift 2  # GCC, and clang in its place
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --target=* | -B* | -nostdinc++ | -mguard=cf) ;;
    -isystem)
      case $2 in
        /usr/lib/gcc/*/include/c++*) ;;
        *) args+=("$1" "$2") ;;
      esac
      shift
      ;;
    *) args+=("$1") ;;
  esac
  shift
done
exec "$gcc" "${args[@]}"
