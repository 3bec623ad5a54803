#!/usr/bin/env bash
# The Debian packages where a peer installs them: lintian on the source package and the packages
# of dist/deb/, then a bare Debian 12 root (debootstrap --variant=minbase, kept in build/debian12
# between runs) that installs the three packages with apt, checks that the pkg-config modules
# name the system's folders, runs the source package's autopkgtest there (debian/tests: C and
# C++ consumers built through pkg-config and find_package with no language level of their own,
# the C API through Python's ctypes on libvostrel1 alone, the tool and its man page, and the
# tool's own test table on /usr/bin/vostrel) with Debian's
# autopkgtest and its chroot server, purges the packages and checks that nothing of them is
# left. Needs root; without it, says so and fails, so that a run that could not check the
# packages never passes as one that did, unless VOSTREL_SKIP_ROOT_CHECKS=1 asks for the rest of
# ./test.sh to run without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
debs=("$root"/dist/deb/*.deb)
dscs=("$root"/dist/deb/*.dsc)
if [ ! -f "${debs[0]}" ] || [ ! -f "${dscs[0]}" ]; then
  echo "no packages or no source package in dist/deb: run ./build.sh"; exit 1
fi

echo "== lintian --pedantic"
# Every tag counts, the informational and pedantic ones too: the run must print none.
status=0
report=$(lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic \
  "${dscs[@]}" "${debs[@]}" 2>&1) || status=$?
report=$(sed '/running with root privileges/d' <<<"$report")
if [ "$status" -ne 0 ] || [ -n "$report" ]; then
  printf '%s\n' "$report"; echo "lintian: status $status, or tags above"; exit 1
fi
echo "lintian --pedantic: no tag"

source "$root/tests/needs-root.sh"
vostrel_needs_root "the packages were not installed in a Debian root" "debootstrap, chroot"
target=$root/build/debian12
if [ ! -f "$target/.vostrel-ready" ]; then
  echo "== a bare Debian 12 root in $target"
  rm -rf "$target"
  debootstrap --variant=minbase bookworm "$target" >"$root/build/debootstrap.log" 2>&1 ||
    { tail -n 20 "$root/build/debootstrap.log"; exit 1; }
  touch "$target/.vostrel-ready"
fi
cleanup() {
  # Each is mounted only once the packages are being installed: before that there is nothing to
  # undo. The terminals' devpts is the root's own, for the tool's tests at the password prompt.
  local mounted
  for mounted in dev/ptmx dev/pts proc; do
    if mountpoint -q "$target/$mounted"; then umount "$target/$mounted"; fi
  done
  rm -rf "$target/tmp/vostrel"
}
trap cleanup EXIT
mount -t proc proc "$target/proc"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$target/dev/pts"
mount --bind "$target/dev/pts/ptmx" "$target/dev/ptmx"
cp /etc/resolv.conf "$target/etc/resolv.conf"
in_root() {
  chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
apt() { in_root apt-get -q -o Dpkg::Use-Pty=0 "$@"; }

echo "== what a peer builds with, and what the autopkgtest needs"
apt update >/dev/null
# The Depends of debian/tests/control but the packages themselves, dpkg-dev, with which
# autopkgtest unpacks the source package, and apt-utils, which it installs to resolve the tests'
# dependencies: there before the packages, so that the purge's listing compares what the
# packages left alone.
apt install -y --no-install-recommends gcc g++ libc6-dev make cmake pkg-config man-db python3 gdb \
  procps dpkg-dev apt-utils >/dev/null

# What the root holds before the packages, to compare after the purge.
listing() {
  in_root find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache -o -path /var/log \
    -o -path /var/lib/apt -o -path /var/lib/dpkg \) -prune -o -print | LC_ALL=C sort
}
# A run that stopped half-way may have left the packages installed (dpkg skips those that are not).
in_root dpkg --purge vostrel libvostrel-dev libvostrel1 >/dev/null 2>&1
listing >"$root/build/debian12-before.txt"

echo "== installing the three packages with apt"
rm -rf "$target/tmp/vostrel" && mkdir -p "$target/tmp/vostrel"
cp "${debs[@]}" "$target/tmp/vostrel/"
inside=()
for deb in "${debs[@]}"; do inside+=("/tmp/vostrel/$(basename "$deb")"); done
apt install -y "${inside[@]}" >/dev/null
in_root dpkg -s libvostrel1 libvostrel-dev vostrel >/dev/null

echo "== the pkg-config modules name the system's folders"
for query in "--variable=includedir vostrel:/usr/include" \
             "--variable=libdir vostrel:/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" \
             "--cflags --libs vostrel:-lvostrel" "--cflags --libs vostrel++:-std=c++17 -lvostrel"; do
  # shellcheck disable=SC2086  # the query is a list of arguments
  actual=$(in_root pkg-config ${query%:*} | xargs)  # without its trailing space
  [ "$actual" = "${query#*:}" ] || { echo "pkg-config ${query%:*}: '$actual'"; exit 1; }
  echo "ok   pkg-config ${query%:*}: $actual"
done
echo "== the autopkgtest of the source package, with autopkgtest's chroot server"
# The packages given to it are those installed above; the tests run from the source package.
# Its commands in the root see the caller's environment, so not the TMPDIR of this machine.
rm -rf "$root/build/autopkgtest"
env -u TMPDIR autopkgtest --no-built-binaries --output-dir "$root/build/autopkgtest" \
  "${debs[@]}" "${dscs[0]}" -- chroot "$target" >"$root/build/autopkgtest.log" 2>&1 ||
  { cat "$root/build/autopkgtest.log"; echo "autopkgtest failed: build/autopkgtest.log"; exit 1; }
# Its summary: each test of debian/tests/control, and each passed.
summary=$(awk '/@@@@ summary/ { on = 1; next }
               on && /^[a-z0-9-]+ +(PASS|FAIL|SKIP|FLAKY|NEUTRAL)/ { print $1, $2 }' \
          "$root/build/autopkgtest.log")
expected=$(sed -n 's/^Tests: //p' "$root/debian/tests/control" | tr ' ' '\n' | sed 's/$/ PASS/')
if [ "$summary" != "$expected" ]; then
  printf '%s\n' "$summary"; echo "autopkgtest's summary is not: every test passed"; exit 1
fi
while read -r test _; do echo "ok   autopkgtest: $test"; done <<<"$summary"

echo "== purging"
apt purge -y vostrel libvostrel-dev libvostrel1 >/dev/null
rm -rf "$target/tmp/vostrel"
listing >"$root/build/debian12-after.txt"
if ! diff -u "$root/build/debian12-before.txt" "$root/build/debian12-after.txt"; then
  echo "the purge left the files above"; exit 1
fi
echo "ok   nothing is left"
