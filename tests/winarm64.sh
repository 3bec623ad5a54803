#!/usr/bin/env bash
# The ARM64 VostrelLib.dll under a real ARM64 Windows loader: Debian's arm64 Wine, in an arm64
# Debian 12 root (debootstrap, kept in build/arm64-debian12 between runs) whose programs run
# through qemu-user-static, registered with binfmt_misc for this run only. There the test
# programs of the winarm64 build run (freestanding C: there is no C++ runtime for ARM64 Windows
# here, so not the GoogleTest programs): the loader tests, the wipe tests, the hosts of
# tests/consumers/ through both import libraries, and the table of cases that tests/consumers/
# compares with the native library's. (That the DLL is the same from any path,
# tests/reproducible.sh checks with the rest of dist/.)
# With --bench, runs the ARM64 benchmark (bench/dll_bench_arm64.c) there instead of the tests.
# Needs root (binfmt_misc, chroot); without it, says so and fails, unless
# VOSTREL_SKIP_ROOT_CHECKS=1 asks for the rest of ./test.sh to run without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/winarm64
programs=(VostrelLib.dll vostrel_arm64_loader_tests.exe vostrel_arm64_table.exe
          vostrel_arm64_wipe_tests.exe vostrel_arm64_host.exe vostrel_arm64_msvc_host.exe)
for p in "${programs[@]}"; do
  [ -f "$build/bin/$p" ] || { echo "no $build/bin/$p: cmake --build --preset winarm64"; exit 1; }
done

# The DLL as a binary review reads it; this needs no root.
/usr/bin/python3 "$root/tests/pe_review.py" "$build/bin/VostrelLib.dll"

source "$root/tests/needs-root.sh"
vostrel_needs_root "the ARM64 DLL was not tested under ARM64 Wine" "binfmt_misc, chroot"

target=$root/build/arm64-debian12
binfmt=/proc/sys/fs/binfmt_misc
entry=vostrel-aarch64-$$
mounted_binfmt=0
cleanup() {
  if mountpoint -q "$target/proc"; then umount "$target/proc"; fi
  [ ! -e "$binfmt/$entry" ] || echo -1 >"$binfmt/$entry"
  if [ "$mounted_binfmt" = 1 ] && ! ls "$binfmt"/vostrel-aarch64-* >/dev/null 2>&1; then
    umount "$binfmt"
  fi
}
trap cleanup EXIT

# ELF executables for AArch64 run through qemu; the interpreter is opened now (F), so it serves
# inside the root too, where it does not exist.
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
  mounted_binfmt=1
fi
magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":$entry:M::$magic:$mask:/usr/libexec/qemu-binfmt/aarch64-binfmt-P:OPF" >"$binfmt/register"

in_root() {
  chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
# The prefix is made once with the root; WINEDEBUG=-all keeps Wine's own notes out of the output.
wine_in_root() {
  in_root WINEPREFIX=/root/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= "$@"
}

if [ ! -f "$target/.vostrel-ready" ]; then
  echo "== an arm64 Debian 12 root with Wine in $target"
  if mountpoint -q "$target/proc"; then umount "$target/proc"; fi  # left by a run that was killed
  rm -rf "$target"
  log=$root/build/arm64-debootstrap.log
  { debootstrap --arch=arm64 --foreign --variant=minbase bookworm "$target" &&
    chroot "$target" /debootstrap/debootstrap --second-stage; } >"$log" 2>&1 ||
    { tail -n 20 "$log"; exit 1; }
  mount -t proc proc "$target/proc"
  cp /etc/resolv.conf "$target/etc/resolv.conf"
  { in_root apt-get -q update &&
    in_root apt-get -q -o Dpkg::Use-Pty=0 install -y --no-install-recommends wine wine64 &&
    in_root apt-get clean && wine_in_root wine wineboot --init &&
    wine_in_root wineserver -w; } >>"$log" 2>&1 || { tail -n 20 "$log"; exit 1; }
  umount "$target/proc"
  touch "$target/.vostrel-ready"
fi
mount -t proc proc "$target/proc"
# shellcheck disable=SC2016  # dpkg-query's own fields
echo "ARM64 Wine: $(in_root dpkg-query -W -f='${Version} ${Architecture}' wine64)"

work=$target/tmp/vostrel
rm -rf "$work" && mkdir -p "$work"
for p in "${programs[@]}"; do cp "$build/bin/$p" "$work/"; done
# run NAME: one test program under ARM64 Wine, in the folder that holds the DLL; its output,
# carriage returns dropped, goes to $work/NAME.txt and to standard output.
run() {
  local status=0
  (cd "$work" && wine_in_root sh -c "cd /tmp/vostrel && exec timeout 120 wine $1.exe") \
    >"$work/$1.out" 2>&1 || status=$?
  tr -d '\r' <"$work/$1.out" >"$work/$1.txt"
  return $status
}

if [ "${1:-}" = --bench ]; then
  cp "$build/bin/vostrel_arm64_bench.exe" "$work/"
  echo "== the ARM64 DLL against advapi32 and msvcrt, in one emulated process"
  run vostrel_arm64_bench || { cat "$work/vostrel_arm64_bench.txt"; exit 1; }
  cat "$work/vostrel_arm64_bench.txt"
  exit 0
fi

failed=()
# program NAME WHAT: runs one test program, prints its output, and notes a failure.
program() {
  echo "== $2"
  if run "$1"; then cat "$work/$1.txt"; else cat "$work/$1.txt"; failed+=("$1"); fi
}
program vostrel_arm64_loader_tests "the loader tests: the image, its tables, the ARM64 convention"
program vostrel_arm64_wipe_tests "the wipe tests: no secret on the stack"
program vostrel_arm64_host "a C host through libVostrelLib.dll.a"
echo "== a host linked by lld-link through VostrelLib.lib"
if run vostrel_arm64_msvc_host; then echo "msvc_host: all checks passed"; else
  echo "msvc_host: FAILED (exit $?)"; failed+=(msvc_host); fi

echo "== the table of cases: the ARM64 DLL against the native library"
native=$root/build/winarm64-native-table
[ -f "$root/dist/linux/lib/pkgconfig/vostrel.pc" ] || { echo "no dist/linux: run ./build.sh"; exit 1; }
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$native" "$root/tests/consumers/table.c" \
  $(PKG_CONFIG_PATH=$root/dist/linux/lib/pkgconfig pkg-config --cflags --libs vostrel) \
  -Wl,-rpath,"$root/dist/linux/lib"
"$native" >"$native.txt"
if [ "$(wc -l <"$native.txt")" -le 100 ]; then
  echo "the native table printed too little"; failed+=(table)
elif ! run vostrel_arm64_table; then
  cat "$work/vostrel_arm64_table.txt"; failed+=(table)
elif ! diff -u "$native.txt" "$work/vostrel_arm64_table.txt"; then
  echo "the ARM64 DLL disagrees with the native library"; failed+=(table)
else
  echo "ok   $(wc -l <"$native.txt") results agree"
fi

if [ ${#failed[@]} -ne 0 ]; then echo "FAILED: ${failed[*]}"; exit 1; fi
echo "the ARM64 DLL: all checks passed"
