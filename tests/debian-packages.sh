#!/usr/bin/env bash
# The Debian packages where a peer installs them: lintian on dist/deb/, then a bare Debian 12
# root (debootstrap --variant=minbase, kept in build/debian12 between runs) that installs the
# three packages with apt, checks that the pkg-config modules name the system's folders, builds a
# C peer through pkg-config vostrel, a C++ peer through vostrel++, and a C++ peer and a static C
# host through find_package (none sets a language level of its own), runs the tool and its man
# page, purges the packages and checks that nothing of them is left. Needs root; without it,
# says so and fails, so that a run that could not check the packages never passes as one that
# did, unless VOSTREL_SKIP_ROOT_CHECKS=1 asks for the rest of ./test.sh to run without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
debs=("$root"/dist/deb/*.deb)
[ -f "${debs[0]}" ] || { echo "no packages in dist/deb: run ./build.sh"; exit 1; }

echo "== lintian --pedantic"
# Every tag counts, the informational and pedantic ones too: the run must print none.
status=0
report=$(lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic \
  "${debs[@]}" 2>&1) || status=$?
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
  # proc is mounted only once the packages are being installed: before that there is nothing to undo.
  if mountpoint -q "$target/proc"; then umount "$target/proc"; fi
  rm -rf "$target/tmp/vostrel"
}
trap cleanup EXIT
mount -t proc proc "$target/proc"
cp /etc/resolv.conf "$target/etc/resolv.conf"
in_root() {
  chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
apt() { in_root apt-get -q -o Dpkg::Use-Pty=0 "$@"; }

echo "== what a peer builds with"
apt update >/dev/null
apt install -y --no-install-recommends gcc g++ make cmake pkg-config man-db \
  >/dev/null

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
cp -r "$root/tests/consumers" "$target/tmp/vostrel/consumers"
inside=()
for deb in "${debs[@]}"; do inside+=("/tmp/vostrel/$(basename "$deb")"); done
apt install -y "${inside[@]}" >/dev/null
in_root dpkg -s libvostrel1 libvostrel-dev vostrel >/dev/null

echo "== the pkg-config modules name the system's folders"
for query in "--variable=includedir vostrel:/usr/include" \
             "--variable=libdir vostrel:/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" \
             "--cflags --libs vostrel:-lvostrel" "--cflags --libs vostrel++:-std=c++20 -lvostrel"; do
  # shellcheck disable=SC2086  # the query is a list of arguments
  actual=$(in_root pkg-config ${query%:*} | xargs)  # without its trailing space
  [ "$actual" = "${query#*:}" ] || { echo "pkg-config ${query%:*}: '$actual'"; exit 1; }
  echo "ok   pkg-config ${query%:*}: $actual"
done
echo "== a C peer through pkg-config vostrel, a C++ peer through vostrel++"
# shellcheck disable=SC2016  # expanded by the root's shell
in_root sh -c 'cd /tmp/vostrel && cc -std=c99 -Wall -Werror -o host consumers/host.c \
  $(pkg-config --cflags --libs vostrel) && ./host'
# The compiler's own default language level, raised by the module's flags alone.
# shellcheck disable=SC2016
in_root sh -c 'cd /tmp/vostrel && c++ -Wall -Werror -o peer consumers/cmake/peer.cpp \
  $(pkg-config --cflags --libs vostrel++) && ./peer'
echo "== a C++ peer and a static C host through find_package"
in_root sh -c 'cmake -S /tmp/vostrel/consumers/cmake -B /tmp/vostrel/cmake >/dev/null &&
  cmake --build /tmp/vostrel/cmake >/dev/null && /tmp/vostrel/cmake/peer &&
  /tmp/vostrel/cmake/static_host'
echo "== the tool and its man page"
answer=$(printf 'secret\n' | in_root vostrel login --name alice --challenge 0x1234ABCD \
  --password-stdin)
[ "$answer" = 6c4484351fe04fb914ba86170581bedb ] || { echo "vostrel login gave '$answer'"; exit 1; }
echo "ok   vostrel login"
page=$(in_root man -P cat vostrel 2>/dev/null)
case $page in
  *"vostrel login"*) echo "ok   man vostrel" ;;
  *) echo "man vostrel shows no page"; exit 1 ;;
esac

echo "== purging"
apt purge -y vostrel libvostrel-dev libvostrel1 >/dev/null
rm -rf "$target/tmp/vostrel"
listing >"$root/build/debian12-after.txt"
if ! diff -u "$root/build/debian12-before.txt" "$root/build/debian12-after.txt"; then
  echo "the purge left the files above"; exit 1
fi
echo "ok   nothing is left"
