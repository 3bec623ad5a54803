#!/usr/bin/env bash
# Consumers of the installed dist/: a CMake project with find_package, a C host built with
# pkg-config vostrel and a C++ peer with vostrel++, a C peer of the C API (vostrel/vostrel.h)
# through both and its twin in Python's ctypes, the C header as C++11, and 32- and 64-bit
# Windows hosts linked through the MinGW and the MSVC import libraries or loading the DLL as the
# README shows, run under Wine; one table of cases that the three builds must print alike.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$root/dist
work=$root/build/consumers
rm -rf "$work" && mkdir -p "$work"
here=$root/tests/consumers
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

echo "== the archives carry their documents"
# contents ARCHIVE: the paths it holds, below its top folder.
contents() {
  case $1 in
    *.zip) python3 -m zipfile -l "$1" | awk 'NR > 1 {print $1}' ;;
    *) tar -tzf "$1" ;;
  esac | sed 's|^[^/]*/||'
}
for archive in "$dist"/*.zip "$dist"/*.tar.gz; do
  listing=$(contents "$archive")
  needed=(README.md LICENSE docs/INTEROP.md include/VostrelLib.h)
  case $archive in
    *win32.zip | *win64.zip) needed+=(bindings/dotnet/VostrelLib.cs bindings/pascal/VostrelLib.pas
                                      bin/vostrel.exe docs/vostrel.txt) ;;
    *winarm64.zip) needed+=(bindings/dotnet/VostrelLib.cs bindings/pascal/VostrelLib.pas) ;;
    *) needed+=(include/vostrel/vostrel.hpp share/man/man1/vostrel.1) ;;
  esac
  for path in "${needed[@]}"; do
    grep -qxF "$path" <<<"$listing" || { echo "$(basename "$archive") lacks $path"; exit 1; }
  done
  echo "ok   $(basename "$archive"): ${needed[*]}"
  # Unpacked, it holds every file its README names in the archive's folder of dist/, every link
  # and every picture.
  name=$(basename "$archive") name=${name%.zip} name=${name%.tar.gz}
  world=${name##*-} && [ "$world" != x86_64 ] || world=linux
  rm -rf "$work/archives" && mkdir -p "$work/archives"
  case $archive in
    *.zip) python3 -m zipfile -e "$archive" "$work/archives" ;;
    *) tar -xzf "$archive" -C "$work/archives" ;;
  esac
  python3 "$here/archive_readme.py" "$work/archives/$name" "$world" >"$work/out" ||
    { cat "$work/out"; echo "$(basename "$archive") lacks what its README names"; exit 1; }
  echo "ok   $(basename "$archive"): the $(wc -l <"$work/out") paths its README names"
  # vostrel.exe's manual: the man page's text, as plain text (no terminal's escapes or overstrikes).
  manual=$work/archives/$name/docs/vostrel.txt
  if [ -f "$manual" ]; then
    if ! grep -q '^       vostrel login \[--name NAME\]' "$manual" ||
      grep -q $'[\b\e]' "$manual"; then
      echo "$(basename "$archive"): docs/vostrel.txt is not the manual as text"; exit 1
    fi
    echo "ok   $(basename "$archive"): docs/vostrel.txt, the tool's manual"
  fi
done

echo "== find_package(Vostrel) against dist/linux"
cmake -S "$here/cmake" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$dist/linux" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/peer"
"$work/cmake/static_host"
"$work/cmake/capi_peer" >"$work/capi_peer_cmake.txt" ||
  { cat "$work/capi_peer_cmake.txt"; echo "FAIL the C API's peer through vostrel::vostrel"; exit 1; }
tail -n 1 "$work/capi_peer_cmake.txt"

echo "== pkg-config vostrel against dist/linux"
export PKG_CONFIG_PATH=$dist/linux/lib/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/host" "$here/host.c" $(pkg-config --cflags --libs vostrel) \
   -Wl,-rpath,"$dist/linux/lib"
"$work/host"
echo "== a static C host and C API peer through pkg-config --static"
for program in host capi_peer; do
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Werror -static -o "$work/${program}_static" "$here/$program.c" \
     $(pkg-config --static --cflags --libs vostrel)
  "$work/${program}_static" >"$work/out" || { cat "$work/out"; exit 1; }
  tail -n 1 "$work/out"
done
echo "== the C API's peer in C99 through pkg-config vostrel, and its ctypes twin"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Wconversion -pedantic -Werror -o "$work/capi_peer" \
   "$here/capi_peer.c" $(pkg-config --cflags --libs vostrel) -Wl,-rpath,"$dist/linux/lib"
"$work/capi_peer" >"$work/capi_peer.txt" ||
  { cat "$work/capi_peer.txt"; echo "FAIL the C API's peer"; exit 1; }
tail -n 1 "$work/capi_peer.txt"
# Debian's Python, which finds libvostrel.so.1 where the system's loader looks.
LD_LIBRARY_PATH=$dist/linux/lib /usr/bin/python3 "$here/capi_ctypes.py" >"$work/capi_ctypes.txt" ||
  { cat "$work/capi_ctypes.txt"; echo "FAIL the C API's ctypes peer"; exit 1; }
tail -n 1 "$work/capi_ctypes.txt"
# The same calls print the same lines, the refusals' sentences included, but for the last.
for twin in capi_peer_cmake capi_ctypes; do
  if ! diff -u <(sed '$d' "$work/capi_peer.txt") <(sed '$d' "$work/$twin.txt"); then
    echo "the C API's peers disagree: capi_peer and $twin"; exit 1
  fi
done
echo "ok   the C, CMake and ctypes peers print the same $(sed '$d' "$work/capi_peer.txt" | wc -l) lines"
echo "== a C++ peer through pkg-config vostrel++, at the compiler's own language level"
# shellcheck disable=SC2046
c++ -Wall -Werror -o "$work/peer" "$here/cmake/peer.cpp" $(pkg-config --cflags --libs vostrel++) \
   -Wl,-rpath,"$dist/linux/lib"
"$work/peer"

echo "== the C++ peer at C++17 and C++20 with g++ and clang++ (clang 14's default is C++14)"
for compiler in g++ clang++; do
  for level in c++17 c++20; do
    # shellcheck disable=SC2046
    $compiler -Wall -Wextra -Werror $(pkg-config --cflags vostrel++) -std=$level \
      -o "$work/peer-$compiler-$level" "$here/cmake/peer.cpp" $(pkg-config --libs vostrel++) \
      -Wl,-rpath,"$dist/linux/lib"
    check "$compiler -std=$level" "peer: all checks passed" "$work/peer-$compiler-$level"
  done
  # Below C++17 the header stops at once, with one line that names the standard it needs.
  status=0
  echo '#include <vostrel/vostrel.hpp>' |
    $compiler -std=c++14 -x c++ -fsyntax-only -I"$dist/linux/include" - 2>"$work/c++14.err" ||
    status=$?
  errors=$(awk '/error:/ { n++ } END { print n + 0 }' "$work/c++14.err")
  if [ "$status" -eq 0 ] || [ "$errors" -ne 1 ] || ! grep -q 'needs C++17 or later' "$work/c++14.err"; then
    echo "FAIL $compiler -std=c++14: expected one error naming C++17, got status $status:"
    cat "$work/c++14.err"; exit 1
  fi
  echo "ok   $compiler -std=c++14 stops with one line"
done

echo "== VostrelLib.h in C++11, natively and for both MinGW targets"
for compiler in c++ i686-w64-mingw32-g++ x86_64-w64-mingw32-g++; do
  echo '#include <VostrelLib.h>' | $compiler -std=c++11 -Wall -Wextra -pedantic -Werror -x c++ \
    -fsyntax-only -I"$dist/linux/include" -
  echo "ok   $compiler -std=c++11"
done

# The README's example of loading the DLL at run time, as the README prints it.
# shellcheck disable=SC2016  # sed's own $, not the shell's
sed -n '/^### From C on Windows, loading the DLL at run time$/,/^```$/p' "$root/README.md" |
  sed '1,/^```c$/d; /^```$/d' >"$work/load_dll.c"
grep -q 'int main' "$work/load_dll.c" || { echo "README.md: no loading example found"; exit 1; }

wine_env() {  # wine_env ARCH: the prefix of that build's tests
  export WINEPREFIX=$root/build/$1/wineprefix WINEARCH=$1 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml="
}
# The import table read whole first: grep -q on a pipe would end the writer early under pipefail.
no_decorated_imports() {  # no_decorated_imports OBJDUMP EXE
  local imports; imports=$("$1" -p "$2")
  case $imports in
    *@*) echo "$2 imports a decorated name:"; grep '@' <<<"$imports"; exit 1 ;;
  esac
}

for arch in win32 win64; do
  if [ $arch = win32 ]; then triple=i686-w64-mingw32 machine=x86 safeseh=/safeseh:no
  else triple=x86_64-w64-mingw32 machine=x64 safeseh=; fi
  out=$work/$arch
  mkdir -p "$out"
  cp "$dist/$arch/bin/VostrelLib.dll" "$out/"
  wine_env $arch

  echo "== $arch host through libVostrelLib.dll.a, under Wine"
  $triple-gcc -std=c99 -Wall -Werror -o "$out/host.exe" "$here/host.c" \
    -I"$dist/$arch/include" -L"$dist/$arch/lib" -lVostrelLib -loleaut32
  no_decorated_imports $triple-objdump "$out/host.exe"
  (cd "$out" && wine host.exe)

  echo "== $arch host through VostrelLib.lib, linked by lld-link"
  mingw=/usr/$triple/lib
  $triple-gcc -std=c99 -O2 -Wall -Werror -ffreestanding -fno-stack-protector -c \
    -I"$dist/$arch/include" -o "$out/msvc_host.o" "$here/msvc_host.c"
  # shellcheck disable=SC2086
  lld-link /nologo /nodefaultlib $safeseh /machine:$machine /entry:start /subsystem:console \
    /out:"$out/msvc_host.exe" "$out/msvc_host.o" "$dist/$arch/lib/VostrelLib.lib" \
    "$mingw/libkernel32.a" "$mingw/liboleaut32.a"
  if (cd "$out" && wine msvc_host.exe); then echo "msvc_host: all checks passed"; else
    echo "msvc_host: FAILED (exit $?)"; exit 1; fi

  echo "== $arch: the README's loading example, built with -Wall -Wextra, under Wine"
  $triple-gcc -Wall -Wextra -Werror -o "$out/load_dll.exe" "$work/load_dll.c" \
    -I"$dist/$arch/include" -loleaut32
  check "load_dll.exe ($arch)" 6c4484351fe04fb914ba86170581bedb \
    sh -c "cd '$out' && wine load_dll.exe"

  echo "== $arch table of cases"
  $triple-gcc -std=c99 -Wall -Werror -o "$out/table.exe" "$here/table.c" \
    -I"$dist/$arch/include" -L"$dist/$arch/lib" -lVostrelLib -loleaut32
  (cd "$out" && wine table.exe) | tr -d '\r' >"$out/table.txt"
  wineserver -w
done

echo "== the table of cases: natively, and through both DLLs"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/table" "$here/table.c" $(pkg-config --cflags --libs vostrel) \
   -Wl,-rpath,"$dist/linux/lib"
"$work/table" >"$work/table.txt"
[ "$(wc -l <"$work/table.txt")" -gt 100 ] || { echo "the table printed too little"; exit 1; }
for arch in win32 win64; do
  if ! diff -u "$work/table.txt" "$work/$arch/table.txt"; then
    echo "the $arch DLL disagrees with the native library"; exit 1
  fi
done
echo "ok   $(wc -l <"$work/table.txt") results agree"

echo "== the tool from dist/, natively and under Wine"
head -c 70000 /dev/urandom >"$work/random.bin"
expected_digest=$(md5sum <"$work/random.bin" | cut -c1-32)
expected_login=6c4484351fe04fb914ba86170581bedb
native=$dist/linux/bin/vostrel
printf 'secret\n' >"$work/password"
check "vostrel login" "$expected_login" \
  "$native" login --name alice --challenge 0x1234ABCD --password-file "$work/password" </dev/null
check "vostrel digest" "$expected_digest  -" "$native" digest <"$work/random.bin"
cp "$work/random.bin" "$work/password" "$work/win32/"
cd "$work/win32"
wine_env win32
exe=$dist/win32/bin/vostrel.exe
check "vostrel.exe login" "$expected_login" \
  wine "$exe" login --name alice --challenge 0x1234ABCD --password-file password </dev/null
check "vostrel.exe digest of standard input" "$expected_digest  -" wine "$exe" digest <random.bin
check "vostrel.exe digest of a file" "$expected_digest  random.bin" wine "$exe" digest random.bin
check "vostrel.exe time goto" "info 0x00000080  seconds 951827415" \
  wine "$exe" time goto 2000-02-29T12:30:15 </dev/null
wineserver -w
