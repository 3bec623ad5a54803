#!/usr/bin/env bash
# The bindings against dist/ (after ./build.sh): the Python package, installed from its wheel in
# dist/python into a fresh virtual environment, with its pytest suite; the .NET declarations
# under Mono and the Pascal declarations with Free Pascal, each with its test program, against
# libvostrel.so; and every runnable example of docs/INTEROP.md.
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
echo "== the examples of the Python package's README"
mkdir "$work/python-examples"
"$work/venv/bin/python" bindings/interop_examples.py bindings/python/README.md "$dist" \
  "$work/python-examples"

echo "== the .NET declarations under Mono"
mkdir "$work/dotnet"
mcs -nologo -out:"$work/dotnet/VostrelTest.exe" bindings/dotnet/VostrelLib.cs \
  bindings/dotnet/tests/VostrelTest.cs
printf '<configuration><dllmap dll="VostrelLib.dll" target="libvostrel.so.1"/></configuration>\n' \
  >"$work/dotnet/VostrelTest.exe.config"
LD_LIBRARY_PATH=$lib mono "$work/dotnet/VostrelTest.exe"

echo "== the Pascal declarations with Free Pascal"
mkdir "$work/pascal"
fpc -v0 -Fubindings/pascal -Fl"$lib" -FU"$work/pascal" -FE"$work/pascal" \
  bindings/pascal/tests/vostrel_test.pas >/dev/null
LD_LIBRARY_PATH=$lib "$work/pascal/vostrel_test"

echo "== the examples of docs/INTEROP.md"
mkdir "$work/examples"
"$work/venv/bin/python" bindings/interop_examples.py docs/INTEROP.md "$dist" "$work/examples"
