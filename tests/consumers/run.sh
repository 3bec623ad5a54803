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
if i686-w64-mingw32-objdump -p "$work/win32/host.exe" | grep -q '@'; then
  echo "host.exe imports a decorated name:"; i686-w64-mingw32-objdump -p "$work/win32/host.exe" | grep '@'
  exit 1
fi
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
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; exit 1; fi
  echo "ok   $1"
}
native=$dist/linux/bin/vostrel
check "vostrel login" "$expected_login" \
  "$(printf 'secret\n' | "$native" login --name alice --challenge 0x1234ABCD --password-stdin)"
check "vostrel digest" "$expected_digest" "$("$native" digest <"$work/random.bin" | cut -c1-32)"
cp "$work/random.bin" "$work/win32/"
cd "$work/win32"
exe=$dist/win32/bin/vostrel.exe
check "vostrel.exe login" "$expected_login" \
  "$(printf 'secret\r\n' | wine "$exe" login --name alice --challenge 0x1234ABCD --password-stdin | tr -d '\r')"
check "vostrel.exe digest of standard input" "$expected_digest" \
  "$(wine "$exe" digest <random.bin | cut -c1-32)"
check "vostrel.exe digest of a file" "$expected_digest  random.bin" \
  "$(wine "$exe" digest random.bin | tr -d '\r')"
check "vostrel.exe time goto" "info 0x00000080  seconds 951827415" \
  "$(wine "$exe" time goto 2000-02-29T12:30:15 | tr -d '\r')"
wineserver -w
