#!/usr/bin/env bash
# Consumers of the installed dist/: a CMake project with find_package, a C host built with
# pkg-config, and a Windows host linked through the MinGW import library, run under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$root/dist
work=$root/build/consumers
rm -rf "$work" && mkdir -p "$work"
here=$root/tests/consumers

echo "== find_package(Vostrel) against dist/linux"
cmake -S "$here/cmake" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$dist/linux" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/peer"

echo "== pkg-config vostrel against dist/linux"
export PKG_CONFIG_PATH=$dist/linux/lib/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/host" "$here/host.c" $(pkg-config --cflags --libs vostrel) \
   -Wl,-rpath,"$dist/linux/lib"
"$work/host"

echo "== Windows host through libVostrelLib.dll.a, under Wine"
mkdir -p "$work/win32"
i686-w64-mingw32-gcc -std=c99 -Wall -Werror -o "$work/win32/host.exe" "$here/host.c" \
  -I"$dist/win32/include" -L"$dist/win32/lib" -lVostrelLib -loleaut32
cp "$dist/win32/bin/VostrelLib.dll" "$work/win32/"
# The import table read whole first: grep -q on a pipe would end the writer early under pipefail.
imports=$(i686-w64-mingw32-objdump -p "$work/win32/host.exe")
case $imports in
  *@*) echo "host.exe imports a decorated name:"; grep '@' <<<"$imports"; exit 1 ;;
esac
export WINEPREFIX=$root/build/win32/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
(cd "$work/win32" && wine host.exe)
wineserver -w
echo "== Windows host through VostrelLib.lib, linked by lld-link"
mingw=/usr/i686-w64-mingw32/lib
i686-w64-mingw32-gcc -std=c99 -O2 -Wall -Werror -ffreestanding -fno-stack-protector -c \
  -I"$dist/win32/include" -o "$work/win32/msvc_host.o" "$here/msvc_host.c"
lld-link /nologo /nodefaultlib /safeseh:no /entry:start /subsystem:console \
  /out:"$work/win32/msvc_host.exe" "$work/win32/msvc_host.o" "$dist/win32/lib/VostrelLib.lib" \
  "$mingw/libkernel32.a" "$mingw/liboleaut32.a"
if (cd "$work/win32" && wine msvc_host.exe); then echo "msvc_host: all checks passed"; else
  echo "msvc_host: FAILED (exit $?)"; exit 1; fi
wineserver -w

echo "== the tool from dist/, natively and under Wine"
head -c 70000 /dev/urandom >"$work/random.bin"
expected_digest=$(md5sum <"$work/random.bin" | cut -c1-32)
expected_login=6c4484351fe04fb914ba86170581bedb
# check WHAT EXPECTED COMMAND...: the command must exit 0 and print EXPECTED (carriage returns
# from the Windows console dropped); its standard input is this script's.
check() {
  local what=$1 expected=$2 status=0; shift 2
  "$@" >"$work/out" || status=$?
  local actual; actual=$(tr -d '\r' <"$work/out")
  if [ "$status" -ne 0 ] || [ "$expected" != "$actual" ]; then
    echo "FAIL $what: expected '$expected' and exit 0, got '$actual' and exit $status"; exit 1
  fi
  echo "ok   $what"
}
native=$dist/linux/bin/vostrel
printf 'secret\n' >"$work/password"
check "vostrel login" "$expected_login" \
  "$native" login --name alice --challenge 0x1234ABCD --password-file "$work/password" </dev/null
check "vostrel digest" "$expected_digest  -" "$native" digest <"$work/random.bin"
cp "$work/random.bin" "$work/password" "$work/win32/"
cd "$work/win32"
exe=$dist/win32/bin/vostrel.exe
check "vostrel.exe login" "$expected_login" \
  wine "$exe" login --name alice --challenge 0x1234ABCD --password-file password </dev/null
check "vostrel.exe digest of standard input" "$expected_digest  -" wine "$exe" digest <random.bin
check "vostrel.exe digest of a file" "$expected_digest  random.bin" wine "$exe" digest random.bin
check "vostrel.exe time goto" "info 0x00000080  seconds 951827415" \
  wine "$exe" time goto 2000-02-29T12:30:15 </dev/null
wineserver -w
