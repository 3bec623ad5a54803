#!/usr/bin/env bash
# The bindings against dist/ (after ./build.sh): the Python package, installed from its wheel in
# dist/python into a fresh virtual environment, with its pytest suite, and the commands of its
# README that install the wheel and the sdist, run as written (offline, each in a fresh virtual
# environment of its own, by Debian's python3); the .NET declarations
# under Mono and the Pascal unit with Free Pascal (natively in each mode it promises, and
# cross-compiled against both DLLs under Wine), each with its test program; and every runnable
# example of docs/INTEROP.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=$root/dist
lib=$dist/linux/lib
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== the Python package, in a fresh virtual environment"
wheels=("$dist"/python/vostrel-*.whl)
[ -f "${wheels[0]}" ] || { echo "no wheel in $dist/python: run ./build.sh"; exit 1; }
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-deps "${wheels[0]}"
(cd "$work" && VOSTREL_LIBRARY=$lib/libvostrel.so.1 "$work/venv/bin/python" -m pytest -q \
  -p no:cacheprovider --import-mode=importlib "$root/bindings/python/tests")
echo "== the Python package's stubs against it: mypy.stubtest"
(cd "$work" && "$work/venv/bin/python" -m mypy.stubtest vostrel)
echo "== the examples of the Python package's README, its install commands among them"
mkdir "$work/python-examples"
"$work/venv/bin/python" bindings/interop_examples.py bindings/python/README.md "$dist" \
  "$work/python-examples"

echo "== the .NET declarations under Mono"
mkdir "$work/dotnet"
mcs -nologo -out:"$work/dotnet/VostrelTest.exe" bindings/dotnet/VostrelLib.cs \
  bindings/dotnet/tests/VostrelTest.cs
# The library reached through free_check.c, which counts the results freed uncleared.
cc -shared -fPIC -O2 -o "$work/dotnet/libfree_check.so" bindings/dotnet/tests/free_check.c \
  -L"$lib" -Wl,--no-as-needed -l:libvostrel.so.1 -ldl
cat >"$work/dotnet/VostrelTest.exe.config" <<'CONFIG'
<configuration>
  <dllmap dll="VostrelLib.dll" target="libfree_check.so"/>
  <dllmap dll="free_check" target="libfree_check.so"/>
</configuration>
CONFIG
LD_LIBRARY_PATH=$lib:$work/dotnet mono "$work/dotnet/VostrelTest.exe"

# Runs a test program, showing its last line, or all it printed when it fails.
summary() {
  local text status=0
  text=$("$@" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then printf '%s\n' "$text"; echo "failed: status $status"; return 1; fi
  tr -d '\r' <<<"$text" | tail -1
}

echo "== the Pascal unit with Free Pascal: in its own modes and in Delphi mode, natively"
# Each mode the unit promises: Free Pascal's default and objfpc, Delphi mode, and Delphi mode
# with FPC undefined (no Free Pascal idiom to lean on).
for mode in "" -Mobjfpc -Mdelphi "-Mdelphi -uFPC"; do
  out=$work/pascal/native${mode// /}
  mkdir -p "$out"
  # shellcheck disable=SC2086  # the mode is one or two options
  fpc -v0 $mode -Fubindings/pascal -Fl"$lib" -FU"$out" -FE"$out" \
    bindings/pascal/tests/vostrel_test.pas >/dev/null
  echo "-- mode ${mode:-default}"
  LD_LIBRARY_PATH=$lib summary "$out/vostrel_test"
done

echo "== the Pascal unit against the DLLs under Wine, cross-compiled for win32 and win64"
scripts/build-fpc-cross.sh
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for target in "i386 win32 $root/build/fpc-cross/ppc386" "x86_64 win64 ppcx64"; do
  read -r cpu os compiler <<<"$target"
  out=$work/pascal/$os
  mkdir -p "$out"
  "$compiler" -T"$os" -P"$cpu" -n -v0 -Mdelphi -Fu"$root/build/fpc-cross/units/$cpu-$os" \
    -Fubindings/pascal -FU"$out" -FE"$out" bindings/pascal/tests/vostrel_test.pas >/dev/null
  # The DLL beside the program, where Windows looks first.
  cp "$dist/$os/bin/VostrelLib.dll" "$out/"
  echo "-- $os"
  (cd "$out" && summary wine vostrel_test.exe)
done
wineserver -w

echo "== the examples of docs/INTEROP.md"
mkdir "$work/examples"
"$work/venv/bin/python" bindings/interop_examples.py docs/INTEROP.md "$dist" "$work/examples"
