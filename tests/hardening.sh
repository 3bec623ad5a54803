#!/usr/bin/env bash
# The native binaries of dist/ as a security review reads them: Debian's hardening-check on the
# library, the tool and the Python extension (stack protector, fortified calls, read-only and
# immediately bound relocations, stack clash protection), and the extension's exports.
# Debian 12's own C runtime objects carry no control-flow (CET) marks, so no binary linked with
# them can show one: that line is not required.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command -v hardening-check >/dev/null || { echo "hardening-check is missing (devscripts)"; exit 1; }
wheels=("$dist"/python/vostrel-*.whl)
[ -f "${wheels[0]}" ] || { echo "no wheel in $dist/python: run ./build.sh"; exit 1; }
python3 -m zipfile -e "${wheels[0]}" "$work/wheel"
extension=$(find "$work/wheel" -name '_vostrel*.so')
[ -n "$extension" ] || { echo "the wheel holds no extension"; exit 1; }

hardening-check --nocfprotection "$dist"/linux/lib/libvostrel.so.1.*.* "$dist/linux/bin/vostrel"
# The extension calls no function that _FORTIFY_SOURCE can check at build time: its only
# candidates are memcpy, memmove and memset with sizes known at run time alone, so
# hardening-check finds nothing protected there. Every other line must pass, those three must be
# the only unprotected functions, and the build must ask for the fortified calls.
# hardening-check exits non-zero for those three; the report itself is what is judged.
status=0
report=$(hardening-check --verbose --nocfprotection "$extension") || status=$?
[ -n "$report" ] || { echo "hardening-check printed nothing for the extension (status $status)"; exit 1; }
echo "$report"
grep -q -- '-D_FORTIFY_SOURCE=3' "$root/bindings/python/setup.py" ||
  { echo "the extension is not built with _FORTIFY_SOURCE"; exit 1; }
unprotected=$(sed -n 's/^\tunprotected: //p' <<<"$report" | sort | tr '\n' ' ')
case $unprotected in
  "" | "memcpy " | "memcpy memmove " | "memcpy memmove memset " | "memcpy memset " | \
  "memmove " | "memmove memset " | "memset ") ;;
  *) echo "the extension calls unprotected functions: $unprotected"; exit 1 ;;
esac
if grep -vE '^ (Fortify Source functions|Position Independent Executable|Control flow integrity)' \
     <<<"$report" | grep -E '^ [A-Z].*: no'; then
  echo "the extension fails a hardening check"; exit 1
fi

exports=$(nm -D --defined-only "$extension" | awk '{print $3}')
if [ "$exports" != PyInit__vostrel ]; then
  echo "the extension exports more than PyInit__vostrel:"; echo "$exports"; exit 1
fi
echo "the extension exports PyInit__vostrel only"
