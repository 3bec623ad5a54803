#!/usr/bin/env bash
# The ARM64 VostrelLib.dll under a real ARM64 Windows loader: Debian's arm64 Wine, in an arm64
# Debian 12 root (debootstrap, kept in build/arm64-debian12 between runs) whose programs run
# through qemu-user-static, registered with binfmt_misc for this run only. There the test
# programs of the winarm64 build run: the loader tests, the unit tests of the exports and the
# wipe tests, and the table of cases that tests/consumers/ compares with the native library's.
# Needs root (binfmt_misc, chroot); without it, says so and fails, unless
# VOSTREL_SKIP_ROOT_CHECKS=1 asks for the rest of ./test.sh to run without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/winarm64
programs=(VostrelLib.dll vostrel_arm64_loader_tests.exe vostrel_arm64_table.exe
          vostrel_arm64_unit_tests.exe)
for p in "${programs[@]}"; do
  [ -f "$build/bin/$p" ] || { echo "no $build/bin/$p: cmake --build --preset winarm64"; exit 1; }
done

if [ "$(id -u)" -ne 0 ]; then
  echo "NOT RUN: the ARM64 DLL was not tested under ARM64 Wine, which needs root" \
    "(binfmt_misc, chroot)"
  [ "${VOSTREL_SKIP_ROOT_CHECKS:-0}" = 1 ] && exit 0
  echo "run ./test.sh as root, or with VOSTREL_SKIP_ROOT_CHECKS=1 to leave this check out"
  exit 1
fi

target=$root/build/arm64-debian12
binfmt=/proc/sys/fs/binfmt_misc
entry=vostrel-aarch64-$$
mounted_binfmt=0
cleanup() {
  umount "$target/proc" 2>/dev/null || true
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
echo "ARM64 Wine: $(in_root dpkg-query -W -f='${Version} ${Architecture}' wine64)"
